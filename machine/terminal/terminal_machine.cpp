#include "machine/terminal/terminal_machine.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "machine/hosted/clock.hpp"
#include "machine/terminal/child_process.hpp"
#include "machine/terminal/screen_report.hpp"
#include "machine/terminal/terminal_caps.hpp"
#include "machine/terminal/write_all.hpp"

extern char** environ;

namespace kt {
namespace {

constexpr int kVisibleBytes = 2 * EmulatedPc::kColumns * EmulatedPc::kRows;
constexpr uint64_t kRetraceNs = 64000;
constexpr size_t kStdoutChunk = 4096;
// While typed-ahead bytes wait unread, poll() cannot tell new ones from them:
// their count is looked at this often instead.
constexpr int kTypeAheadCheckMs = 40;


}  // namespace

TerminalMachine::TerminalMachine(int argc, const char* const* argv)
    : command_line_(CommandLine::from_arguments(argc, argv)),
      stdin_console_(isatty(STDIN_FILENO) != 0),
      stdout_console_(isatty(STDOUT_FILENO) != 0),
      start_ms_(monotonic_ms()) {
  set_up();
}

TerminalMachine::~TerminalMachine() {
  flush();
  tear_down();
  flush_stdout(true);
}

// --- Set-up and tear-down --------------------------------------------------------

void TerminalMachine::set_up() {
  // A terminal that cannot place the cursor shows no screen: printed lines
  // go to it as plain text, as to a file.
  const TerminalCaps caps = terminal_caps();
  if (!caps.addressable) stdout_console_ = false;
  presenter_.set_capabilities(caps);
  tty_.open(caps.addressable);
  input_ = TerminalInput(tty_.reply_fd(), tty_.screen_fd());
  signals_installed_ = signals_.install();
  tty_.enter_raw();
  held_ = true;
  if (shows_screen()) {
    presenter_.start(tty_.size(), report_screen_contents());
    presenter_started_ = true;
  }
}

void TerminalMachine::tear_down() {
  input_.drain_late_reply();
  release_terminal();
  if (signals_installed_) signals_.uninstall();
  signals_installed_ = false;
  tty_.close();
}

void TerminalMachine::release_terminal() {
  if (!held_) return;
  if (presenter_started_) tty_.write_screen(presenter_.release());
  tty_.leave_raw();
  held_ = false;
}

void TerminalMachine::resume() {
  tty_.enter_raw();
  held_ = true;
  if (presenter_started_) tty_.write_screen(presenter_.retake());
}

void TerminalMachine::flush() {
  if (presenter_started_ && held_) {
    if (!cursor_known_) learn_cursor();
    tty_.write_screen(presenter_.frame());
  }
  flush_stdout(false);
}

void TerminalMachine::flush_stdout(bool at_end) { write_all(STDOUT_FILENO, stdout_text_.take(at_end)); }

[[noreturn]] void TerminalMachine::finish(int status) {
  flush();
  flush_stdout(true);
  tear_down();
  _exit(status);
}

// --- Signals -------------------------------------------------------------------------

void TerminalMachine::act_on_signals() {
  while (SignalWatch::pending()) {
    uint64_t arrived = SignalWatch::take();
    for (int signal : kTerminatingSignals) {
      if (arrived & SignalWatch::bit(signal)) finish(128 + signal);
    }
    if (arrived & SignalWatch::bit(SIGWINCH) && presenter_started_) presenter_.resize(tty_.size());
    if (arrived & SignalWatch::bit(SIGTSTP)) {
      suspend();
      continue;  // the resume brings a SIGCONT of its own
    }
    if (arrived & SignalWatch::bit(SIGCONT)) resume();
  }
}

void TerminalMachine::suspend() {
  flush();
  input_.drain_late_reply();
  release_terminal();
  raise(SIGSTOP);
}

// --- Input -----------------------------------------------------------------------------

void TerminalMachine::read_input() {
  if (reads_keys() && !input_.read_available()) finish(128 + SIGHUP);  // the terminal is gone
}

void TerminalMachine::wait_input(int timeout_ms, bool watch_keys) {
  if (std::optional<int> due = input_.decision_due_ms()) {
    if (timeout_ms < 0 || *due < timeout_ms) timeout_ms = *due;
  }
  pollfd fds[2];
  nfds_t count = 0;
  if (watch_keys && reads_keys()) fds[count++] = pollfd{input_.fd(), POLLIN, 0};
  if (signals_.wake_fd() >= 0) fds[count++] = pollfd{signals_.wake_fd(), POLLIN, 0};
  poll(fds, count, timeout_ms);
  if (count > 0 && (fds[0].revents & (POLLHUP | POLLERR)) && watch_keys && reads_keys()) {
    finish(128 + SIGHUP);  // the terminal is gone
  }
  act_on_signals();
}

void TerminalMachine::idle(uint32_t max_ms) {
  act_on_signals();
  flush();
  int timeout = max_ms == kIdleForever ? -1 : static_cast<int>(std::min<uint32_t>(max_ms, INT_MAX));
  // Input is left where it is: only readers of keys take it. Bytes that
  // arrived since the last look end the wait at once.
  if (reads_keys() && input_.note_typed_ahead()) return;
  bool typed_ahead = reads_keys() && input_.typed_ahead();
  if (typed_ahead && (timeout < 0 || timeout > kTypeAheadCheckMs)) timeout = kTypeAheadCheckMs;
  wait_input(timeout, !typed_ahead);
}

bool TerminalMachine::key_ready() {
  act_on_signals();
  read_input();
  return reads_keys() && input_.has_key();
}

uint16_t TerminalMachine::take_key() {
  while (!key_ready()) idle(kIdleForever);
  return input_.take_key();
}

uint32_t TerminalMachine::key_presses() {
  act_on_signals();
  if (reads_keys()) input_.note_typed_ahead();
  return input_.key_presses();
}

bool TerminalMachine::read_stdin(uint8_t& byte) {
  flush();
  for (;;) {
    act_on_signals();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.wake_fd(), POLLIN, 0}};
    poll(fds, signals_.wake_fd() >= 0 ? 2 : 1, -1);
    if (fds[0].revents == 0) continue;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return true;
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) return false;
  }
}

// --- Cursor ------------------------------------------------------------------------------

void TerminalMachine::learn_cursor() {
  cursor_known_ = true;
  if (!tty_.raw() || !shows_screen()) return;  // the answer would be echoed, or there is no terminal
  std::optional<CursorReport> report = input_.ask_cursor();
  if (!report) {
    pc_.set_cursor(CursorPos{0, 0});
    return;
  }
  int row = std::min(report->row, static_cast<int>(EmulatedPc::kRows));
  int column = std::min(report->column, static_cast<int>(EmulatedPc::kColumns));
  pc_.set_cursor(CursorPos{static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1)});
}

CursorPos TerminalMachine::cursor() {
  if (!cursor_known_) learn_cursor();
  return pc_.cursor();
}

void TerminalMachine::set_cursor(CursorPos pos) {
  pc_.set_cursor(pos);
  cursor_known_ = true;
}

// --- Adapter -------------------------------------------------------------------------------

bool TerminalMachine::reads_visible_page(uint16_t segment, uint16_t offset, int bytes) const {
  uint32_t at = (static_cast<uint32_t>(segment) * 16 + offset) & 0xFFFFF;
  uint32_t page = pc_.visible_page_address();
  return at + static_cast<uint32_t>(bytes) > page && at < page + kVisibleBytes;
}

uint16_t TerminalMachine::peek16(uint16_t segment, uint16_t offset) {
  if (presenter_started_ && reads_visible_page(segment, offset, 2)) presenter_.note_screen_read();
  return pc_.peek16(segment, offset);
}

uint8_t TerminalMachine::peek8(uint16_t segment, uint16_t offset) {
  if (presenter_started_ && reads_visible_page(segment, offset, 1)) presenter_.note_screen_read();
  return pc_.peek8(segment, offset);
}

void TerminalMachine::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  pc_.scroll_up(top, left, bottom, right, lines, attribute);
  bool full_width = left == 0 && right == EmulatedPc::kColumns - 1;
  if (presenter_started_ && full_width && lines > 0 && lines <= bottom - top) presenter_.note_scroll(top, bottom, lines);
}

void TerminalMachine::wait_retraces(uint32_t count) {
  act_on_signals();
  flush();
  uint64_t ns = count * kRetraceNs;
  timespec rest{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) act_on_signals();
}

// --- Standard handles ------------------------------------------------------------------

void TerminalMachine::write_stdout(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) stdout_text_.put(bytes[i]);
  if (stdout_text_.size() >= kStdoutChunk) flush_stdout(false);
}

void TerminalMachine::direct_console_out(uint8_t ch) {
  if (!stdout_console_) {
    write_stdout(&ch, 1);
    return;
  }
  CursorPos at = cursor();
  bool control = ch == '\r' || ch == '\n' || ch == '\b' || ch == 7;
  // A cell the program never wrote has no colours of its own: show the
  // character in the adapter's usual light grey on black.
  uint16_t offset = static_cast<uint16_t>(2 * (at.row * EmulatedPc::kColumns + at.column));
  uint16_t segment = pc_.mono() ? kMonoSeg : kColourSeg;
  if (!control && pc_.peek16(segment, offset) == 0x0000) pc_.poke8(segment, static_cast<uint16_t>(offset + 1), 0x07);
  pc_.teletype(ch);
  bool scrolls = at.row == EmulatedPc::kRows - 1 && (ch == '\n' || (!control && at.column == EmulatedPc::kColumns - 1));
  if (scrolls && presenter_started_) presenter_.note_scroll(0, EmulatedPc::kRows - 1, 1);
}

// --- System services ----------------------------------------------------------------------

int TerminalMachine::command_tail(uint8_t* out, int capacity) {
  const std::string& tail = command_line_.tail();
  int count = std::min(capacity, static_cast<int>(tail.size()));
  if (count > 0) std::memcpy(out, tail.data(), static_cast<size_t>(count));
  return static_cast<int>(std::min<size_t>(tail.size(), INT_MAX));
}

int TerminalMachine::environment(const char* prefix, char* out, int capacity) {
  size_t length = std::strlen(prefix);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, prefix, length) != 0) continue;
    if (capacity <= 0) return -1;
    const char* value = *entry + length;
    int stored = static_cast<int>(std::min(std::strlen(value), static_cast<size_t>(capacity - 1)));
    std::memcpy(out, value, static_cast<size_t>(stored));
    out[stored] = 0;
    return stored;
  }
  return -1;
}

TimeOfDay TerminalMachine::time_of_day() {
  act_on_signals();
  return local_time_of_day();
}

uint32_t TerminalMachine::ticks() {
  act_on_signals();
  return bios_ticks(monotonic_ms() - start_ms_);
}

int TerminalMachine::run_program(const char* program, const uint8_t* tail, int length) {
  act_on_signals();
  std::string command = command_line_.original_spelling(command_of(tail, length));
  flush();
  flush_stdout(true);
  input_.drain_late_reply();
  release_terminal();
  // Keys still unread in the terminal go to the child; keys the program has
  // read but not taken stay here for it.
  uint64_t deferred = 0;
  int result = run_and_wait(interpreter(program), command, deferred);
  for (int signal : kTerminatingSignals) {
    if (deferred & SignalWatch::bit(signal)) finish(128 + signal);
  }
  tty_.enter_raw();
  held_ = true;
  if (presenter_started_) {
    presenter_.forget_contents();
    if (deferred & SignalWatch::bit(SIGWINCH)) presenter_.resize(tty_.size());
  }
  cursor_known_ = false;
  if (reads_keys()) input_.note_typed_ahead();
  return result;
}

void TerminalMachine::exit(uint8_t status) { finish(status); }

}  // namespace kt
