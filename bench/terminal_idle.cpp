// What the terminal machine costs while nothing happens, and what it sends
// for typical updates. Prints figures:
//   - the CPU time (user + system) of a program that waits 10 s in a real
//     pseudo-terminal, once reading keys (the menu's loop) and once in a
//     pause (tamsel's hour phase), ended by a key;
//   - the bytes the presenter writes for a clock update, a menu bar move and
//     full screens.
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<pty.h>)
#include <pty.h>
#else
#include <util.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "common/console.hpp"
#include "machine/terminal/presenter.hpp"
#include "machine/terminal/terminal_machine.hpp"
#include "tests/unit/adapter_page.hpp"

namespace {

using kt::EmulatedPc;

constexpr int kWaitSeconds = 10;

enum class Wait { kKeys, kPause };

[[noreturn]] void waiting_program(Wait wait) {
  const char* argv[] = {"terminal_idle", nullptr};
  kt::TerminalMachine machine(1, argv);
  uint8_t strings[4096];
  kt::Runtime rt(machine, strings, sizeof strings, "BENCH");
  kt::Console console(rt);
  console.print_line(kt::Text(rt, "waiting"));
  if (wait == Wait::kKeys) {
    while (console.poll_key().empty()) machine.idle(kt::kIdleForever);
  } else {
    console.pause(3600);
  }
  rt.end();
}

double cpu_seconds_of_children() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the waiting program in a pseudo-terminal for kWaitSeconds, answering
// its cursor-position question as a terminal would, then presses a key.
void measure_wait(const char* name, Wait wait) {
  winsize size{25, 80, 0, 0};
  int master = -1;
  double cpu_before = cpu_seconds_of_children();
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::perror("forkpty");
    return;
  }
  if (pid == 0) waiting_program(wait);

  auto start = std::chrono::steady_clock::now();
  auto until = start + std::chrono::seconds(kWaitSeconds);
  size_t bytes = 0;
  std::string recent;
  for (auto now = start; now < until; now = std::chrono::steady_clock::now()) {
    pollfd in{master, POLLIN, 0};
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
    if (poll(&in, 1, left) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes += static_cast<size_t>(n);
    recent.append(buffer, static_cast<size_t>(n));
    if (recent.find("\x1b[6n") != std::string::npos) {
      [[maybe_unused]] ssize_t written = write(master, "\x1b[1;1R", 6);
      recent.clear();
    }
  }
  [[maybe_unused]] ssize_t written = write(master, "q", 1);
  char buffer[4096];
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  double cpu = cpu_seconds_of_children() - cpu_before;
  std::printf("%-34s %6.1f ms CPU in %d s  (%zu bytes to the terminal, exit %d)\n", name, cpu * 1000, kWaitSeconds,
              bytes, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// The adapter and the presenter alone: what a frame after a change costs.
class Screen {
 public:
  Screen() {
    pc_.set_cursor_shape(kt::kCursorHidden);
    presenter_.start(kt::TerminalSize{});
    presenter_.frame();
  }
  void put(int row, int column, const std::string& text, uint8_t attribute) {
    kt::test::put_text(pc_, row, column, text, attribute);
  }
  size_t frame_bytes() { return presenter_.frame().size(); }

 private:
  EmulatedPc pc_;
  kt::Presenter presenter_{pc_};
};

void report(const char* name, size_t bytes) { std::printf("%-34s %6zu bytes\n", name, bytes); }

void measure_updates() {
  {
    Screen s;
    s.put(1, 0, "12:34:56", 0x07);
    s.frame_bytes();
    s.put(1, 0, "12:35:06", 0x07);
    report("clock update (2 digits)", s.frame_bytes());
    s.put(1, 0, "13:00:00", 0x07);
    report("clock update (6 digits)", s.frame_bytes());
  }
  {
    Screen s;
    const char* items[] = {" RED    ", " GREEN  ", " BLUE   ", " YELLOW "};
    s.put(4, 8, "\xda[COLOUR]\xc4\xc4\xbf", 0x20);
    for (int i = 0; i < 4; ++i) s.put(5 + i, 8, std::string("\xb3") + items[i] + "\xb3", 0x20);
    s.put(9, 8, "\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9", 0x20);
    s.put(5, 9, items[0], 0x02);
    s.frame_bytes();
    s.put(5, 9, items[0], 0x20);
    s.put(6, 9, items[1], 0x02);
    report("menu bar move (one row down)", s.frame_bytes());
  }
  {
    Screen s;
    for (int row = 0; row < 25; ++row) s.put(row, 0, std::string(80, ' '), 0x07);
    report("full screen: clear", s.frame_bytes());
  }
  {
    Screen s;
    for (int row = 0; row < 25; ++row) s.put(row, 0, std::string(80, 'x'), 0x1E);
    report("full screen: text, one colour", s.frame_bytes());
  }
  {
    Screen s;
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        s.put(row, column, std::string(1, static_cast<char>(0xB0 + (row + column) % 3)),
              static_cast<uint8_t>((row * 80 + column) % 127 + 1));
      }
    }
    report("full screen: a colour every cell", s.frame_bytes());
  }
}

}  // namespace

int main() {
  std::printf("Waiting for a key in a pseudo-terminal\n");
  measure_wait("key loop (poll + idle)", Wait::kKeys);
  measure_wait("pause", Wait::kPause);
  std::printf("\nBytes written for typical updates (80 x 25)\n");
  measure_updates();
  return 0;
}
