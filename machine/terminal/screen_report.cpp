#include "machine/terminal/screen_report.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "machine/hosted/cp437.hpp"
#include "machine/terminal/ansi_colour.hpp"

extern char** environ;

namespace kt {
namespace {

constexpr int kColumns = EmulatedPc::kColumns;
constexpr int kRows = EmulatedPc::kRows;
constexpr uint16_t kBlank = 0x0720;
constexpr int kCaptureTimeoutMs = 1000;

struct Rgb {
  int r, g, b;
};

// The PC's 16 colours as the VGA shows them.
constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

uint8_t nearest_colour(Rgb c) {
  uint8_t best = 0;
  int best_distance = 1 << 30;
  for (uint8_t i = 0; i < 16; ++i) {
    const Rgb& p = kPalette[i];
    const int distance = (c.r - p.r) * (c.r - p.r) + (c.g - p.g) * (c.g - p.g) + (c.b - p.b) * (c.b - p.b);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// ANSI colour 0-15 as a PC colour.
uint8_t from_ansi(int n) { return static_cast<uint8_t>(swap_red_blue(n)); }

// A colour of xterm's 256-colour palette as the nearest PC colour.
uint8_t from_256(int n) {
  if (n < 16) return from_ansi(n);
  if (n >= 232) {
    const int grey = 8 + 10 * (n - 232);
    return nearest_colour({grey, grey, grey});
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  n -= 16;
  return nearest_colour({kLevels[n / 36 % 6], kLevels[n / 6 % 6], kLevels[n % 6]});
}

// The colours that a run of SGR sequences has set.
struct Pen {
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool blink = false;
  bool reverse = false;

  uint8_t attribute() const {
    const uint8_t shown_fg = reverse ? bg : fg;
    const uint8_t shown_bg = reverse ? (fg & 7) : bg;
    return static_cast<uint8_t>(shown_fg | shown_bg << 4 | (blink ? 0x80 : 0));
  }
};

// An SGR parameter: its leading digits (none: 0), held at 65535; -1 for one
// with colon sub-parameters (underline styles and colours), which are left alone.
int sgr_parameter(std::string_view item) {
  if (item.find(':') != std::string_view::npos) return -1;
  int value = 0;
  for (size_t i = 0; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
    value = std::min(value * 10 + (item[i] - '0'), 65535);
  return value;
}

// An RGB component beyond 0-255 is taken as the nearest of them.
int rgb_component(int value) { return std::clamp(value, 0, 255); }

void apply_sgr(Pen& pen, std::string_view params) {
  std::vector<int> n;
  size_t at = 0;
  while (at <= params.size()) {
    size_t end = params.find(';', at);
    if (end == std::string_view::npos) end = params.size();
    n.push_back(sgr_parameter(params.substr(at, end - at)));
    at = end + 1;
  }
  for (size_t i = 0; i < n.size(); ++i) {
    const int p = n[i];
    if (p == 0) pen = Pen{};
    else if (p == 5 || p == 6) pen.blink = true;
    else if (p == 25) pen.blink = false;
    else if (p == 7) pen.reverse = true;
    else if (p == 27) pen.reverse = false;
    else if (p >= 30 && p <= 37) pen.fg = from_ansi(p - 30);
    else if (p >= 90 && p <= 97) pen.fg = from_ansi(p - 90 + 8);
    else if (p == 39) pen.fg = 7;
    else if (p >= 40 && p <= 47) pen.bg = from_ansi(p - 40);
    else if (p >= 100 && p <= 107) pen.bg = from_ansi(p - 100);
    else if (p == 49) pen.bg = 0;
    else if ((p == 38 || p == 48) && i + 1 < n.size()) {
      int colour = -1;
      if (n[i + 1] == 5 && i + 2 < n.size()) {
        colour = from_256(n[i + 2] & 0xFF);
        i += 2;
      } else if (n[i + 1] == 2 && i + 4 < n.size()) {
        colour = nearest_colour({rgb_component(n[i + 2]), rgb_component(n[i + 3]), rgb_component(n[i + 4])});
        i += 4;
      }
      if (colour >= 0 && p == 38) pen.fg = static_cast<uint8_t>(colour);
      if (colour >= 0 && p == 48) pen.bg = static_cast<uint8_t>(colour & 7);
    }
  }
}

// Characters that take two cells.
bool is_wide(char32_t ch) {
  return (ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0xA4CF) || (ch >= 0xAC00 && ch <= 0xD7A3) ||
         (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFF60) ||
         (ch >= 0xFFE0 && ch <= 0xFFE6) || (ch >= 0x1F300 && ch <= 0x1F64F) ||
         (ch >= 0x1F900 && ch <= 0x1F9FF) || (ch >= 0x20000 && ch <= 0x3FFFD);
}

// Skips the escape sequence at `at` (just past ESC), applying it when it is SGR.
void escape(std::string_view line, size_t& at, Pen& pen) {
  if (at >= line.size()) return;
  const char kind = line[at++];
  if (kind == '[') {
    const size_t start = at;
    while (at < line.size() && (line[at] < 0x40 || line[at] > 0x7E)) ++at;
    if (at < line.size() && line[at] == 'm') apply_sgr(pen, line.substr(start, at - start));
    ++at;
  } else if (kind == ']') {
    // OSC (a hyperlink): up to BEL or ESC backslash.
    while (at < line.size() && line[at] != '\a' && !(line[at] == '\x1b' && at + 1 < line.size())) ++at;
    at += at < line.size() && line[at] == '\x1b' ? 2 : 1;
  }
}

void parse_line(std::string_view line, Pen& pen, uint16_t* row) {
  int column = 0;
  size_t at = 0;
  while (at < line.size()) {
    if (line[at] == '\x1b') {
      escape(line, ++at, pen);
      continue;
    }
    const char32_t ch = decode_utf8(line, at);
    if (ch < 0x20) continue;
    const auto cell = static_cast<uint16_t>(cp437_from_unicode(ch) | pen.attribute() << 8);
    for (int width = is_wide(ch) ? 2 : 1; width > 0; --width)
      if (column < kColumns) row[column++] = cell;
  }
}

// Runs `argv` with its output in a pipe; the output when it ends well within the time-out.
std::optional<std::string> capture_output(const char* const argv[]) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Close-on-exec at once: the child gets the write end only through dup2.
  for (int fd : fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return std::nullopt;
  }
  std::string out;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCaptureTimeoutMs);
  while (!ended) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buf[4096];
    const ssize_t got = read(fds[0], buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) ended = true;
    else out.append(buf, static_cast<size_t>(got));
  }
  close(fds[0]);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  pid_t waited;
  do waited = waitpid(pid, &status, 0);
  while (waited < 0 && errno == EINTR);
  const bool succeeded = waited == pid ? WIFEXITED(status) && WEXITSTATUS(status) == 0 : waited < 0 && errno == ECHILD;
  if (!ended || !succeeded) return std::nullopt;
  return out;
}

std::optional<ScreenReport> from_tmux() {
  const char* tmux = std::getenv("TMUX");
  const char* pane = std::getenv("TMUX_PANE");
  if (!tmux || !pane || !*pane) return std::nullopt;
  // TMUX holds the server's socket, its pid and the session, by commas.
  const std::string socket = std::string(tmux).substr(0, std::string(tmux).find(','));
  if (socket.empty()) return std::nullopt;
  // One run for both: the cursor's place on the first line, then the cells.
  const char* const argv[] = {"tmux", "-S", socket.c_str(), "display", "-p", "-t", pane, "#{cursor_y} #{cursor_x}",
                              ";", "capture-pane", "-p", "-e", "-N", "-t", pane, nullptr};
  const std::optional<std::string> text = capture_output(argv);
  if (!text) return std::nullopt;
  const size_t line_end = text->find('\n');
  int row = -1, column = -1;
  if (line_end == std::string::npos || std::sscanf(text->c_str(), "%d %d", &row, &column) != 2 || row < 0 || column < 0)
    return std::nullopt;
  return ScreenReport{parse_tmux_capture(text->substr(line_end + 1)), {row + 1, column + 1}};
}

std::optional<ScreenReport> from_linux_console() {
  for (int fd = 0; fd <= 2; ++fd) {
    const char* name = isatty(fd) ? ttyname(fd) : nullptr;
    if (!name) continue;
    const std::string_view tty(name);
    const std::string_view prefix = "/dev/tty";
    if (tty.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view number = tty.substr(prefix.size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const int vcsa = open(("/dev/vcsa" + std::string(number)).c_str(), O_RDONLY | O_CLOEXEC);
    if (vcsa < 0) return std::nullopt;
    std::string bytes;
    char buf[8192];
    ssize_t got;
    while ((got = read(vcsa, buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
      if (got > 0) bytes.append(buf, static_cast<size_t>(got));
    close(vcsa);
    std::optional<ScreenContents> cells = parse_vcsa(bytes);
    if (!cells) return std::nullopt;
    // The header's third and fourth bytes: the cursor's column and row, 0-based.
    return ScreenReport{*cells, {static_cast<uint8_t>(bytes[3]) + 1, static_cast<uint8_t>(bytes[2]) + 1}};
  }
  return std::nullopt;
}

}  // namespace

ScreenContents parse_tmux_capture(const std::string& text) {
  ScreenContents cells(kColumns * kRows, kBlank);
  Pen pen;
  size_t at = 0;
  for (int row = 0; row < kRows && at < text.size(); ++row) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    parse_line(std::string_view(text).substr(at, end - at), pen, &cells[static_cast<size_t>(row * kColumns)]);
    at = end + 1;
  }
  return cells;
}

std::optional<ScreenContents> parse_vcsa(const std::string& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const int rows = static_cast<uint8_t>(bytes[0]);
  const int columns = static_cast<uint8_t>(bytes[1]);
  if (bytes.size() < 4 + 2 * static_cast<size_t>(rows * columns)) return std::nullopt;
  ScreenContents cells(kColumns * kRows, kBlank);
  for (int row = 0; row < rows && row < kRows; ++row)
    for (int column = 0; column < columns && column < kColumns; ++column) {
      const size_t at = 4 + 2 * static_cast<size_t>(row * columns + column);
      cells[static_cast<size_t>(row * kColumns + column)] =
          static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    }
  return cells;
}

std::optional<ScreenReport> report_screen() {
  if (std::optional<ScreenReport> report = from_tmux()) return report;
  return from_linux_console();
}

}  // namespace kt
