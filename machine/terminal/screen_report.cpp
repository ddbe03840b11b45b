#include "machine/terminal/screen_report.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "machine/hosted/cp437.hpp"
#include "machine/hosted/utf8.hpp"
#include "machine/terminal/command_output.hpp"
#include "machine/terminal/rendition.hpp"
#include "machine/terminal/sgr_pen.hpp"

namespace kt {
namespace {

using Kind = BackdropCell::Kind;

constexpr int kHelperTimeoutMs = 1000;
// How often a copy that GNU screen is writing is looked at.
constexpr long kCopyCheckNs = 2000000;
constexpr uint8_t kPlainAttribute = 0x07;
constexpr char kShiftOut = 0x0E;  // the line-drawing set from here
constexpr char kShiftIn = 0x0F;   // the text set again
// GNU screen's hardcopy writes this byte for the right half of a wide character.
constexpr uint8_t kScreenWideRight = 0xFF;

// Characters that take two cells.
bool is_wide(char32_t ch) {
  return (ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0xA4CF) || (ch >= 0xAC00 && ch <= 0xD7A3) ||
         (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFF60) ||
         (ch >= 0xFFE0 && ch <= 0xFFE6) || (ch >= 0x1F300 && ch <= 0x1F64F) ||
         (ch >= 0x1F900 && ch <= 0x1F9FF) || (ch >= 0x20000 && ch <= 0x3FFFD);
}

// Characters that take no cell: marks that combine with the one before,
// joiners and variation selectors.
bool is_zero_width(char32_t ch) {
  return (ch >= 0x0300 && ch <= 0x036F) || (ch >= 0x0483 && ch <= 0x0489) || (ch >= 0x0591 && ch <= 0x05BD) ||
         (ch >= 0x1AB0 && ch <= 0x1AFF) || (ch >= 0x1DC0 && ch <= 0x1DFF) || (ch >= 0x200B && ch <= 0x200F) ||
         (ch >= 0x20D0 && ch <= 0x20FF) || (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0xFE20 && ch <= 0xFE2F);
}

// What the DEC special graphics set draws for the characters 60h-7Eh.
constexpr char32_t kDecGraphics[] = {
    U'◆', U'▒', U'␉', U'␌', U'␍', U'␊', U'°', U'±', U'␤', U'␋', U'┘', U'┐', U'┌', U'└', U'┼', U'⎺',
    U'⎻', U'─', U'⎼', U'⎽', U'├', U'┤', U'┴', U'┬', U'│', U'≤', U'≥', U'π', U'≠', U'£', U'·',
};

char32_t line_drawing(char32_t ch) { return ch >= 0x60 && ch <= 0x7E ? kDecGraphics[ch - 0x60] : ch; }

std::string utf8_of(char32_t ch) {
  std::string out;
  append_code_point(out, ch);
  return out;
}

// Reads the lines of a tmux capture into the rows of the backdrop; the pen
// and the character set carry over from one line to the next.
class CaptureReader {
 public:
  explicit CaptureReader(Backdrop& backdrop) : backdrop_(backdrop) {}

  void read(std::string_view line, int row) {
    row_ = row;
    column_ = 0;
    size_t at = 0;
    while (at < line.size()) {
      if (line[at] == '\x1b') escape(line, ++at);
      else if (line[at] == kShiftOut || line[at] == kShiftIn) line_drawing_ = line[at++] == kShiftOut;
      else character(decode_utf8(line, at));
    }
    for (; column_ < backdrop_.columns(); ++column_) backdrop_.set(row_, column_, blank_backdrop_cell(0x0720));
  }

 private:
  // Skips the escape sequence at `at` (just past ESC), applying it when it is SGR.
  void escape(std::string_view line, size_t& at) {
    if (at >= line.size()) return;
    const char kind = line[at++];
    if (kind == '[') {
      const size_t start = at;
      while (at < line.size() && (line[at] < 0x40 || line[at] > 0x7E)) ++at;
      if (at < line.size() && line[at] == 'm') {
        pen_.apply(line.substr(start, at - start));
        pen_changed_ = true;
      }
      ++at;
    } else if (kind == ']') {
      // OSC (a hyperlink): up to BEL or ESC backslash.
      while (at < line.size() && line[at] != '\a' && !(line[at] == '\x1b' && at + 1 < line.size())) ++at;
      at += at < line.size() && line[at] == '\x1b' ? 2 : 1;
    }
  }

  void character(char32_t ch) {
    if (ch < 0x20) return;
    if (line_drawing_) ch = line_drawing(ch);
    if (is_zero_width(ch)) return combine(ch);
    const int width = is_wide(ch) ? 2 : 1;
    if (column_ + width > backdrop_.columns()) {
      column_ += width;
      return;
    }
    // The pen's parameters are looked up in the backdrop once a change, not once a cell.
    if (pen_changed_) {
      pen_changed_ = false;
      backdrop_pen_ = backdrop_.pen(pen_.parameters());
      attribute_ = pen_.attribute();
    }
    const auto page = static_cast<uint16_t>(cp437_from_unicode(ch) | attribute_ << 8);
    backdrop_.set(row_, column_++, {width == 2 ? Kind::kWide : Kind::kNarrow, backdrop_pen_, page, utf8_of(ch)});
    if (width == 2) backdrop_.set(row_, column_++, {Kind::kWideRight, backdrop_pen_, page, ""});
  }

  // A mark joins the character of the cell before it.
  void combine(char32_t mark) {
    int column = column_ - 1;
    if (column >= 0 && backdrop_.at(row_, column).kind == Kind::kWideRight) --column;
    if (column < 0 || column >= backdrop_.columns() || !backdrop_.known(row_, column)) return;
    BackdropCell cell = backdrop_.at(row_, column);
    append_code_point(cell.glyph, mark);
    backdrop_.set(row_, column, cell);
  }

  Backdrop& backdrop_;
  SgrPen pen_;
  bool pen_changed_ = true;    // since backdrop_pen_ and attribute_ were worked out
  uint16_t backdrop_pen_ = 0;  // the pen's parameters as the backdrop keeps them
  uint8_t attribute_ = 0;      // the pen's nearest PC attribute
  bool line_drawing_ = false;
  int row_ = 0;
  int column_ = 0;
};

// The lines of `text`, each given to `read_line` with its row, up to `rows`.
template <typename ReadLine>
void for_each_line(const std::string& text, int rows, ReadLine read_line) {
  size_t at = 0;
  for (int row = 0; row < rows; ++row) {
    const size_t end = std::min(text.find('\n', at), text.size());
    read_line(std::string_view(text).substr(std::min(at, text.size()), end - std::min(at, text.size())), row);
    at = end + 1;
  }
}

// The whole contents of the file at `path`; nothing when it cannot be opened.
std::optional<std::string> file_contents(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[8192];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
    if (got > 0) out.append(buf, static_cast<size_t>(got));
  close(fd);
  return out;
}

// --- Which terminal a multiplexer's pane is ------------------------------------------

// Whether `fd` is the terminal whose session leader is `leader` (the
// process a multiplexer started on its pane); where `fd` is not a
// controlling terminal, whether it is the device `path`.
bool is_terminal_of(int fd, long leader, const char* path) {
  const pid_t session = tcgetsid(fd);
  if (session >= 0) return session == leader;
  struct stat ours{}, theirs{};
  return path != nullptr && fstat(fd, &ours) == 0 && stat(path, &theirs) == 0 && S_ISCHR(ours.st_mode) &&
         ours.st_rdev == theirs.st_rdev;
}

// The parent of process `pid`, from /proc; -1 when it cannot be told.
long parent_of(pid_t pid) {
  const std::optional<std::string> stat = file_contents("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return -1;
  // "pid (name) state ppid ...": the name may hold anything but ends with the last ')'.
  const char* after_name = std::strrchr(stat->c_str(), ')');
  char state = 0;
  long parent = -1;
  return after_name && std::sscanf(after_name + 1, " %c %ld", &state, &parent) == 2 ? parent : -1;
}

// --- tmux ------------------------------------------------------------------------------

// The facts of the pane that come before its cells in the one run of tmux.
constexpr char kPaneFacts[] = "#{pane_pid} #{pane_tty} #{cursor_y} #{cursor_x} #{alternate_on} #{pane_height} #{pane_width}";

std::optional<ScreenReport> from_tmux(int fd) {
  const char* tmux = std::getenv("TMUX");
  const char* pane = std::getenv("TMUX_PANE");
  if (!tmux || !pane || !*pane) return std::nullopt;
  // TMUX holds the server's socket, its pid and the session, by commas.
  const std::string socket = std::string(tmux).substr(0, std::string(tmux).find(','));
  if (socket.empty()) return std::nullopt;
  const char* const argv[] = {"tmux", "-S", socket.c_str(), "display", "-p", "-t", pane, kPaneFacts,
                              ";", "capture-pane", "-p", "-e", "-N", "-t", pane, nullptr};
  const std::optional<std::string> text = capture_output(argv, kHelperTimeoutMs);
  if (!text) return std::nullopt;
  long leader = -1;
  char tty[256] = "";
  int row = -1, column = -1, alternate = 0, rows = 0, columns = 0;
  const size_t facts_end = text->find('\n');
  if (facts_end == std::string::npos ||
      std::sscanf(text->c_str(), "%ld %255s %d %d %d %d %d", &leader, tty, &row, &column, &alternate, &rows,
                  &columns) != 7 ||
      row < 0 || column < 0 || rows <= 0 || columns <= 0)
    return std::nullopt;
  if (!is_terminal_of(fd, leader, tty)) return std::nullopt;  // a terminal of the program's own inside the pane
  return ScreenReport{parse_tmux_capture(text->substr(facts_end + 1), rows, columns), CursorReport{row + 1, column + 1},
                      alternate == 1};
}

// --- GNU screen ------------------------------------------------------------------------

// A folder only this user can enter, with a file in it only this user can
// read, for GNU screen to write its copy into; both go at the end.
class PrivateFile {
 public:
  PrivateFile() {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvel-XXXXXX";
    if (!mkdtemp(folder_.data())) {
      folder_.clear();
      return;
    }
    path_ = folder_ + "/copy";
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) path_.clear();
    else close(fd);
  }
  ~PrivateFile() {
    if (!path_.empty()) unlink(path_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  PrivateFile(const PrivateFile&) = delete;
  PrivateFile& operator=(const PrivateFile&) = delete;

  const std::string& path() const { return path_; }  // empty when it could not be made

  // The contents once they hold `lines` lines (GNU screen writes them while
  // its client has already ended); nothing after `timeout_ms`.
  std::optional<std::string> wait_for_lines(int lines, int timeout_ms) const {
    const timespec pause{0, kCopyCheckNs};
    for (long waited = 0; waited <= timeout_ms * 1000000L; waited += kCopyCheckNs) {
      std::string text = file_contents(path_).value_or("");
      if (std::count(text.begin(), text.end(), '\n') >= lines) return text;
      nanosleep(&pause, nullptr);
    }
    return std::nullopt;
  }

 private:
  std::string folder_;
  std::string path_;
};

// The GNU screen session and window that STY and WINDOW name, when the
// terminal `fd` may be that window: `checked` when /proc showed it is (its
// session leader started by the server STY names), else nothing could tell.
struct GnuScreenWindow {
  const char* session;
  const char* window;
  bool checked;
};

std::optional<GnuScreenWindow> gnu_screen_window(int fd) {
  const char* session = std::getenv("STY");
  const char* window = std::getenv("WINDOW");
  if (fd < 0 || !session || !window || !*window) return std::nullopt;
  // STY is "pid.name": the pid of the server, which starts every window's first process.
  char* end = nullptr;
  const long server = std::strtol(session, &end, 10);
  if (end == session || *end != '.') return std::nullopt;
  const pid_t leader = tcgetsid(fd);
  if (leader < 0) return std::nullopt;
  const long parent = parent_of(leader);
  if (parent >= 0 && parent != server) return std::nullopt;
  return GnuScreenWindow{session, window, parent == server};
}

std::optional<ScreenReport> from_gnu_screen(int fd) {
  const std::optional<GnuScreenWindow> found = gnu_screen_window(fd);
  if (!found || !found->checked) return std::nullopt;
  const char* session = found->session;
  const char* window = found->window;
  // The window's size is its terminal's. (Asking GNU screen with -Q would
  // hold the window's output back for seconds.)
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  PrivateFile copy;
  if (copy.path().empty()) return std::nullopt;
  const char* const hardcopy[] = {"screen", "-S", session, "-p", window, "-X", "hardcopy", copy.path().c_str(), nullptr};
  if (!capture_output(hardcopy, kHelperTimeoutMs)) return std::nullopt;
  const std::optional<std::string> text = copy.wait_for_lines(size.ws_row, kHelperTimeoutMs);
  if (!text) return std::nullopt;
  return ScreenReport{parse_screen_hardcopy(*text, size.ws_row, size.ws_col), std::nullopt, false};
}

// --- The Linux console ---------------------------------------------------------------

std::optional<ScreenReport> from_linux_console(int fd) {
  // Its terminal type says so first, which costs no look at the device.
  const char* term = std::getenv("TERM");
  if (!term || std::strncmp(term, "linux", 5) != 0) return std::nullopt;
  const char* name = ttyname(fd);
  if (!name) return std::nullopt;
  const std::string_view tty(name);
  const std::string_view prefix = "/dev/tty";
  if (tty.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view number = tty.substr(prefix.size());
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const std::optional<std::string> bytes = file_contents("/dev/vcsa" + std::string(number));
  if (!bytes) return std::nullopt;
  std::optional<Backdrop> cells = parse_vcsa(*bytes);
  if (!cells) return std::nullopt;
  // The header's third and fourth bytes: the cursor's column and row, 0-based.
  return ScreenReport{std::move(*cells), CursorReport{static_cast<uint8_t>((*bytes)[3]) + 1, static_cast<uint8_t>((*bytes)[2]) + 1},
                      false};
}

}  // namespace

Backdrop parse_tmux_capture(const std::string& text, int rows, int columns) {
  Backdrop backdrop(rows, columns);
  CaptureReader reader(backdrop);
  for_each_line(text, rows, [&](std::string_view line, int row) { reader.read(line, row); });
  return backdrop;
}

Backdrop parse_screen_hardcopy(const std::string& text, int rows, int columns) {
  Backdrop backdrop(rows, columns);
  for_each_line(text, rows, [&](std::string_view line, int row) {
    for (int column = 0; column < columns; ++column) {
      const auto byte = static_cast<uint8_t>(column < static_cast<int>(line.size()) ? line[column] : ' ');
      const bool wide = column + 1 < static_cast<int>(line.size()) &&
                        static_cast<uint8_t>(line[column + 1]) == kScreenWideRight;
      const bool control = byte < 0x20 || (byte >= 0x7F && byte < 0xA0) || byte == kScreenWideRight;
      if (wide) ++column;  // both halves stay unknown
      if (wide || control) continue;
      const auto page = static_cast<uint16_t>(cp437_from_unicode(byte) | kPlainAttribute << 8);
      backdrop.set(row, column, {Kind::kNarrow, 0, page, utf8_of(byte)});
    }
  });
  return backdrop;
}

std::optional<Backdrop> parse_vcsa(const std::string& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const int rows = static_cast<uint8_t>(bytes[0]);
  const int columns = static_cast<uint8_t>(bytes[1]);
  if (bytes.size() < 4 + 2 * static_cast<size_t>(rows * columns)) return std::nullopt;
  Backdrop backdrop(rows, columns);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const size_t at = 4 + 2 * static_cast<size_t>(row * columns + column);
      const auto ch = static_cast<uint8_t>(bytes[at]);
      const auto attribute = static_cast<uint8_t>(bytes[at + 1]);
      std::string glyph;
      append_utf8(glyph, ch);
      backdrop.set(row, column,
                   {Kind::kNarrow, backdrop.pen(colour_parameters(attribute)), static_cast<uint16_t>(ch | attribute << 8),
                    glyph});
    }
  return backdrop;
}

// Without /proc the window's owner cannot be told: a GNU screen window, to be safe.
bool may_be_gnu_screen_window(int fd) { return gnu_screen_window(fd).has_value(); }

std::optional<ScreenReport> report_screen(int screen_fd) {
  if (screen_fd < 0) return std::nullopt;
  if (std::optional<ScreenReport> report = from_tmux(screen_fd)) return report;
  if (std::optional<ScreenReport> report = from_gnu_screen(screen_fd)) return report;
  return from_linux_console(screen_fd);
}

}  // namespace kt
