/*
 * Reads the terminal's bytes one at a time into a KeyDecoder: signal keys are caught before
 * decoding, and a byte that may continue a sequence split after a lone Esc gets that Esc fed again
 * first. ask() writes a question and reads until the cursor reports come or kReplyMs passes,
 * counting late ones in replies_due_ so drop_reports() and settle() swallow them later. settle()
 * runs before a hand-over and waits for those replies and for the decoder's deadlines. All time
 * and waiting go through the InputClock, so a test clock drives every timeout.
 */
#include "machine/terminal/terminal_input.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include "machine/hosted/clock.hpp"
#include "machine/terminal/write_all.hpp"

namespace kt {
namespace {

constexpr char kCursorQuestion[] = "\x1b[6n";
constexpr uint8_t kEsc = 0x1B;

// Clamped to INT_MAX for poll(), and 0 once the time has passed: when 1500, now 1200 gives 300;
// when 1200, now 1500 gives 0.
int ms_until(uint64_t when, uint64_t now) {
  return when > now ? static_cast<int>(std::min<uint64_t>(when - now, INT_MAX)) : 0;
}

class SystemInputClock final : public InputClock {
 public:
  uint64_t now_ms() override { return monotonic_ms(); }
  bool wait_readable(int fd, int timeout_ms) override {
    pollfd in{fd, POLLIN, 0};
    // Any revents counts, so a hang-up also reads as readable; read_byte() then gets nothing and
    // reports it.
    return poll(&in, 1, timeout_ms) > 0 && in.revents != 0;
  }
};

}  // namespace

InputClock& system_input_clock() {
  static SystemInputClock clock;
  return clock;
}

int TerminalInput::unread() const {
  int count = 0;
  // No descriptor, or a failing ioctl, counts as nothing unread.
  if (in_ < 0 || ioctl(in_, FIONREAD, &count) != 0) return 0;
  return count;
}

bool TerminalInput::split_tail_possible(uint64_t now) const {
  std::optional<uint64_t> decided = decoder_.lone_esc_decided_ms();
  // continued_after_ holds the decision time of the Esc already taken up, so each lone Esc revives
  // at most one split sequence.
  return decided && *decided != continued_after_ && now < *decided + decoder_.split_tail_ms();
}

bool TerminalInput::continues_split_sequence(uint8_t byte, uint64_t now) const {
  return !decoder_.in_sequence() && (byte == '[' || byte == 'O') && split_tail_possible(now);
}

bool TerminalInput::read_byte() {
  uint8_t byte;
  ssize_t n;
  do n = read(in_, &byte, 1);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  const uint64_t now = clock_->now_ms();
  // A byte of a mouse report is a number, not a key.
  if (!decoder_.in_x10_report()) {
    // A signal key is consumed here and never reaches the decoder.
    if (byte == signal_keys_.interrupt) signal_ = SIGINT;
    else if (byte == signal_keys_.quit) signal_ = SIGQUIT;
    else if (byte == signal_keys_.suspend) signal_ = SIGTSTP;
    if (signal_ != 0) return true;
  }
  if (continues_split_sequence(byte, now)) {
    // Feeding the Esc again lets the decoder see Esc followed by this byte as the start of one
    // sequence.
    continued_after_ = *decoder_.lone_esc_decided_ms();
    decoder_.feed(kEsc, now);
  }
  decoder_.feed(byte, now);
  // Only a change in the count updates the time that drain_mouse() measures kMouseInFlightMs from.
  if (decoder_.mouse_reports() != mouse_reports_seen_) {
    mouse_reports_seen_ = decoder_.mouse_reports();
    last_mouse_ms_ = now;
  }
  drop_unwanted_mouse();
  return true;
}

void TerminalInput::drop_reports() {
  while (decoder_.take_cursor_report()) {
    // Each report dropped settles one late answer; the count never goes below zero.
    if (replies_due_ > 0) --replies_due_;
  }
}

void TerminalInput::want_mouse(bool wanted) {
  mouse_wanted_ = wanted;
  if (wanted) decoder_.expect_x10_mouse();
  drop_unwanted_mouse();
}

void TerminalInput::drop_unwanted_mouse() {
  while (!mouse_wanted_ && decoder_.has_mouse_event()) decoder_.take_mouse_event();
}

bool TerminalInput::read_key() {
  if (in_ < 0) return true;
  // Waiting 0 ms means only bytes already there are read, so keys typed after this one stay for
  // the next reader.
  while (!decoder_.has_key() && !decoder_.has_mouse_event() && signal_ == 0 && wait_readable(0)) {
    if (!read_byte()) return false;  // readable, yet nothing: the terminal hung up
  }
  drop_reports();
  decoder_.tick(clock_->now_ms());
  unread_seen_ = unread();
  return true;
}

int TerminalInput::take_signal() {
  int signal = signal_;
  signal_ = 0;
  return signal;
}

bool TerminalInput::wait_readable(int timeout_ms) const { return in_ >= 0 && clock_->wait_readable(in_, timeout_ms); }

std::optional<int> TerminalInput::decision_due_ms() const {
  std::optional<uint64_t> due = decoder_.deadline();
  if (!due) return std::nullopt;
  return ms_until(*due, clock_->now_ms());
}

bool TerminalInput::note_typed_ahead() {
  const int count = unread();
  // Counts one press per look that grew, whatever the number of bytes: 3 unread, then 5, adds one.
  const bool more = count > unread_seen_;
  if (more) ++typed_ahead_presses_;
  unread_seen_ = count;
  return more;
}

std::vector<CursorReport> TerminalInput::ask(std::string_view question, size_t answers) {
  std::vector<CursorReport> got;
  if (in_ < 0 || out_ < 0) return got;
  drop_reports();  // answers to earlier questions
  if (!write_all(out_, question)) return got;  // the program is to end
  const uint64_t give_up = clock_->now_ms() + kReplyMs;
  for (;;) {
    while (got.size() < answers) {
      std::optional<CursorReport> report = decoder_.take_cursor_report();
      if (!report) break;
      got.push_back(*report);
    }
    const uint64_t now = clock_->now_ms();
    if (got.size() >= answers) break;
    // At the limit, what has come is still read.
    const bool readable = wait_readable(ms_until(give_up, now));
    // The clock is checked again because a wait may end without input before the limit; the loop
    // then waits again.
    if (!readable && clock_->now_ms() >= give_up) {
      // Answers still missing stay due: asked for 2, got 1, adds 1.
      replies_due_ += answers - got.size();
      break;
    }
    if (readable && !read_byte()) break;
    decoder_.tick(clock_->now_ms());
  }
  unread_seen_ = unread();
  return got;
}

void TerminalInput::drain_mouse() {
  const bool recent = mouse_reports_seen_ > 0 && clock_->now_ms() - last_mouse_ms_ < kMouseInFlightMs;
  if (!recent && !decoder_.button_held()) return;
  const bool wanted = mouse_wanted_;
  // With mouse events unwanted, every report read up to the answer is dropped; the cursor answer
  // marks where the earlier reports end.
  mouse_wanted_ = false;
  drop_unwanted_mouse();
  ask(kCursorQuestion, 1);
  mouse_wanted_ = wanted;
}

std::optional<CursorReport> TerminalInput::ask_cursor() {
  std::vector<CursorReport> got = ask(kCursorQuestion, 1);
  if (got.empty()) return std::nullopt;
  return got.front();
}

void TerminalInput::settle() {
  if (in_ < 0) return;
  const uint64_t replies_until = clock_->now_ms() + kLateReplyMs;
  for (;;) {
    drop_reports();
    const uint64_t now = clock_->now_ms();
    decoder_.tick(now);
    uint64_t until = 0;
    if (replies_due_ > 0) until = replies_until;
    // The wait lasts until the later of the late-reply limit and the decoder's next deadline.
    if (std::optional<uint64_t> due = decoder_.deadline()) until = std::max(until, *due);
    if (now < until) {
      if (wait_readable(ms_until(until, now)) && !read_byte()) break;
      continue;
    }
    // The rest of a sequence split after a lone Esc is not waited for: the
    // Esc has been answered. What has come of it is swallowed; one byte that
    // does not continue it ends the chance.
    if (!split_tail_possible(now) || !wait_readable(0) || !read_byte()) break;
    // A byte that did not open a sequence marks this Esc as used, so the next pass ends the loop.
    if (!decoder_.in_sequence()) continued_after_ = *decoder_.lone_esc_decided_ms();
  }
  replies_due_ = 0;
  unread_seen_ = unread();
}

}  // namespace kt
