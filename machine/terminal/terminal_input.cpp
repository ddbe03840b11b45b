#include "machine/terminal/terminal_input.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "machine/hosted/clock.hpp"
#include "machine/terminal/write_all.hpp"

namespace kt {
namespace {

constexpr char kCursorQuestion[] = "\x1b[6n";

}  // namespace

bool TerminalInput::read_once() {
  uint8_t buffer[256];
  ssize_t n = read(in_, buffer, sizeof buffer);
  if (n == 0) return false;
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  uint64_t now = monotonic_ms();
  for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i], now);
  if (reply_due_ && decoder_.take_cursor_report()) reply_due_ = false;
  return true;
}

bool TerminalInput::read_available() {
  if (in_ < 0) return true;
  while (wait_readable(0)) {
    if (!read_once()) return false;
  }
  unread_seen_ = 0;
  decoder_.tick(monotonic_ms());
  return true;
}

bool TerminalInput::wait_readable(int timeout_ms) const {
  if (in_ < 0) return false;
  pollfd in{in_, POLLIN, 0};
  return poll(&in, 1, timeout_ms) > 0 && in.revents != 0;
}

std::optional<int> TerminalInput::decision_due_ms() const {
  std::optional<uint64_t> due = decoder_.deadline();
  if (!due) return std::nullopt;
  uint64_t now = monotonic_ms();
  return *due > now ? static_cast<int>(std::min<uint64_t>(*due - now, INT_MAX)) : 0;
}

bool TerminalInput::note_typed_ahead() {
  int unread = 0;
  if (in_ < 0 || ioctl(in_, FIONREAD, &unread) != 0) unread = 0;
  bool more = unread > unread_seen_;
  if (more) ++typed_ahead_presses_;
  unread_seen_ = unread;
  return more;
}

std::optional<CursorReport> TerminalInput::ask_cursor() {
  if (in_ < 0 || out_ < 0) return std::nullopt;
  decoder_.take_cursor_report();  // an answer to an earlier question
  write_all(out_, kCursorQuestion);
  const uint64_t give_up = monotonic_ms() + kCursorReplyMs;
  for (;;) {
    if (std::optional<CursorReport> report = decoder_.take_cursor_report()) return report;
    uint64_t now = monotonic_ms();
    if (now >= give_up) {
      reply_due_ = true;
      return std::nullopt;
    }
    if (wait_readable(static_cast<int>(give_up - now)) && !read_once()) return std::nullopt;
    decoder_.tick(monotonic_ms());
  }
}

void TerminalInput::drain_late_reply() {
  if (!reply_due_) return;
  const uint64_t give_up = monotonic_ms() + kCursorReplyMs / 2;
  for (uint64_t now = monotonic_ms(); reply_due_ && now < give_up; now = monotonic_ms()) {
    if (!wait_readable(static_cast<int>(give_up - now)) || !read_once()) break;
  }
  reply_due_ = false;
}

}  // namespace kt
