#include "machine/terminal/tty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "machine/terminal/write_all.hpp"

namespace kt {
namespace {

// Sets the modes with SIGTTOU held back: should the shell take the terminal
// between the check for the foreground and this call, the job must not stop
// in the middle of handing the terminal over.
int set_modes(int fd, const termios& modes, int when) {
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  int result;
  do result = tcsetattr(fd, when, &modes);
  while (result != 0 && errno == EINTR);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

int character(const termios& modes, int index) {
  const cc_t c = modes.c_cc[index];
  return c == _POSIX_VDISABLE ? -1 : c;
}

}  // namespace

void Tty::open(bool show_screen) {
  if (isatty(STDIN_FILENO)) keyboard_ = control_ = STDIN_FILENO;
  if (show_screen && isatty(STDOUT_FILENO)) screen_ = STDOUT_FILENO;
  if (!show_screen || (control_ >= 0 && screen_ >= 0)) return;
  opened_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (opened_ < 0) return;
  if (control_ < 0) control_ = opened_;
  if (screen_ < 0) screen_ = opened_;
}

void Tty::close() {
  leave_raw();
  if (opened_ >= 0) ::close(opened_);
  opened_ = keyboard_ = screen_ = control_ = -1;
}

bool Tty::foreground() const {
  if (control_ < 0) return true;
  const pid_t owner = tcgetpgrp(control_);
  return owner < 0 || owner == getpgrp();
}

SignalKeys Tty::signal_keys() const {
  if (!saved_ || !(original_.c_lflag & ISIG)) return {};
  return {character(original_, VINTR), character(original_, VQUIT), character(original_, VSUSP)};
}

bool Tty::enter_raw(bool signal_keys_as_bytes) {
  if (control_ < 0 || !foreground()) return false;
  if (!saved_) {
    if (tcgetattr(control_, &original_) != 0) return false;
    saved_ = true;
  }
  termios raw = original_;
  // No flow control, 8 bits. ICRNL stays as the user had it: Enter may arrive
  // as LF (the decoder takes both), and lines typed ahead for a later command
  // end as that command expects.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);        // bytes at once, no echo, no Ctrl-V
  raw.c_cflag |= CS8;
  // The presenter writes every carriage return itself: without output
  // processing a line feed is one byte. Plain lines (no screen shown) keep it.
  if (screen_ >= 0) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;  // reads follow poll(), so they never wait
  raw.c_cc[VTIME] = 0;
  // Ctrl-C, Ctrl-\ and Ctrl-Z stay the terminal's signals, unless the
  // program reads them: a signal reaches the whole job at once, before the
  // program could hand the terminal back.
  if (signal_keys_as_bytes) raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  if (set_modes(control_, raw, TCSANOW) != 0) return false;
  raw_ = true;
  return true;
}

void Tty::leave_raw() {
  if (!raw_) return;
  // Another job's terminal (the shell took it back first) keeps its modes.
  if (foreground()) set_modes(control_, original_, TCSADRAIN);
  raw_ = false;
}

TerminalSize Tty::size() const {
  TerminalSize size;
  winsize ws{};
  if (screen_ >= 0 && ioctl(screen_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size.rows = ws.ws_row;
    size.columns = ws.ws_col;
  }
  return size;
}

void Tty::write_screen(const std::string& bytes) const {
  if (screen_ >= 0) write_all(screen_, bytes);
}

}  // namespace kt
