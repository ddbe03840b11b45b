#include "machine/terminal/tty.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "machine/terminal/write_all.hpp"

namespace kt {
namespace {

// The raw modes of these programs carry a mark: the erase and the kill
// characters both Ctrl-_, which no one sets by hand (erase and kill on one
// key) and which do nothing without line editing. A copy that finds the
// mark knows that the terminal's modes are another copy's, not the user's.
constexpr cc_t kMark = 0x1F;

bool marked(const termios& modes) { return modes.c_cc[VERASE] == kMark && modes.c_cc[VKILL] == kMark; }

// Runs `call` with SIGTTOU held back: should the shell take the terminal
// between the check for the foreground and the call, the job must not stop
// in the middle of handing the terminal over.
template <typename Call>
int with_ttou_held(Call call) {
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  int result;
  do result = call();
  while (result != 0 && errno == EINTR);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

int set_modes(int fd, const termios& modes, int when) {
  return with_ttou_held([&] { return tcsetattr(fd, when, &modes); });
}

int character(const termios& modes, int index) {
  const cc_t c = modes.c_cc[index];
  return c == _POSIX_VDISABLE ? -1 : c;
}

termios raw_from(const termios& found, RawModes wanted) {
  termios raw = found;
  // No flow control, 8 bits. ICRNL stays as the user had it: Enter may arrive
  // as LF (the decoder takes both), and lines typed ahead for a later command
  // end as that command expects.
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | IGNCR | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);  // bytes at once, no echo, no Ctrl-V
  raw.c_cflag |= CS8;
  if (!wanted.output_processing) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;  // reads follow poll(), so they never wait
  raw.c_cc[VTIME] = 0;
  if (wanted.signal_keys_as_bytes) raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  raw.c_cc[VERASE] = raw.c_cc[VKILL] = kMark;
  return raw;
}

// Whether two descriptors lead to one terminal: the same file, or both the
// controlling terminal (/dev/tty is a file of its own that stands for it).
bool same_terminal(int a, int b) {
  if (a < 0 || b < 0) return false;
  if (a == b) return true;
  struct stat sa {}, sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
  return tcgetsid(a) >= 0 && tcgetsid(b) >= 0;
}

}  // namespace

void Tty::open(bool show_screen) {
  if (isatty(STDIN_FILENO)) keyboard_ = control_ = STDIN_FILENO;
  if (show_screen && isatty(STDOUT_FILENO)) screen_ = STDOUT_FILENO;
  if (show_screen && (control_ < 0 || screen_ < 0)) {
    opened_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (opened_ >= 0 && control_ < 0) control_ = opened_;
    if (opened_ >= 0 && screen_ < 0) screen_ = opened_;
  }
  keys_from_screen_ = same_terminal(keyboard_, screen_);
}

void Tty::use(int keyboard_fd, int screen_fd, int control_fd) {
  keyboard_ = keyboard_fd;
  screen_ = screen_fd;
  control_ = control_fd;
  keys_from_screen_ = same_terminal(keyboard_, screen_);
}

void Tty::close() {
  give_back();
  forget();
}

void Tty::forget() {
  forget_modes();
  if (opened_ >= 0) ::close(opened_);
  opened_ = keyboard_ = screen_ = control_ = -1;
  keys_from_screen_ = false;
}

// A terminal that is not the controlling one has no jobs (ENOTTY): it counts
// as ours. One that hung up answers EIO.
Front Tty::front() const {
  if (control_ < 0) return Front::kOurs;
  const pid_t owner = tcgetpgrp(control_);
  if (owner < 0) return errno == ENOTTY ? Front::kOurs : Front::kGone;
  return owner == group_ ? Front::kOurs : Front::kOtherJob;
}

// Borrowed modes keep the user's signal characters, whether or not the copy
// that set them let them raise signals.
SignalKeys Tty::signal_keys() const {
  termios modes = found_;
  if (!raw_ || (borrowed_ && tcgetattr(control_, &modes) != 0)) return {};
  if (!borrowed_ && !(modes.c_lflag & ISIG)) return {};
  return {character(modes, VINTR), character(modes, VQUIT), character(modes, VSUSP)};
}

bool Tty::set_raw(RawModes wanted) {
  if (control_ < 0) return false;
  if (!raw_) {
    termios now{};
    if (tcgetattr(control_, &now) != 0) return false;
    borrowed_ = marked(now);
    if (!borrowed_) found_ = now;
  }
  if (borrowed_) {
    raw_ = true;
    return true;
  }
  if (set_modes(control_, raw_from(found_, wanted), TCSANOW) != 0) return false;
  raw_ = true;
  return true;
}

void Tty::give_back() {
  if (!raw_) return;
  if (!borrowed_) set_modes(control_, found_, TCSADRAIN);
  raw_ = borrowed_ = false;
}

bool Tty::modes_taken() const {
  termios now{};
  return raw_ && tcgetattr(control_, &now) == 0 && !marked(now);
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

bool set_foreground_group(int fd, pid_t group) {
  return with_ttou_held([&] { return tcsetpgrp(fd, group); }) == 0;
}

}  // namespace kt
