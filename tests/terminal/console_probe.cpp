// Drives the console services on the terminal machine, one action after the
// other as the arguments name them, so the terminal suites can watch each
// service in a real terminal. Texts are UTF-8; they are shown in code page 437.
//
//   line TEXT       print TEXT and a new line
//   print TEXT      print TEXT, the cursor stays after it
//   clear           clear the screen
//   colours FG BG   set the text colours
//   glyphs          the 256 characters of code page 437, 32 a line
//   place ROW COL   place the (hidden) cursor
//   cursor          print where the cursor is: "cursor ROW,COL"
//   key             wait for a key and print it: "key 61" or "key 00 48"
//   pause SECONDS   pause until the time passes or a key goes down
//   retraces N      N retrace waits
//   save            read the whole visible page, as korvel's save for /R
//                   does (the machine is told first that it will come back)
//   restore         write the saved page back
//   run WORD        run WORD through the interpreter, upper-cased as the
//                   programs pass their words
//   tail            print the command tail
//   clock           print the clock text
//   status N        the exit status of the end
//   fail            stop with a fatal error
//   mouse           watch the mouse from now on, as a menu that takes clicks
//   crash HOW       crash: "segv" (SIGSEGV), "abort", "throw" (an
//                   exception nobody catches), or "overflow" (the stack)
//
// After the last action the program ends as the programs do.
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ascii.hpp"
#include "common/console.hpp"
#include "machine/hosted/cp437.hpp"
#include "machine/terminal/terminal_machine.hpp"

namespace {

using kt::Console;
using kt::Int;
using kt::Runtime;
using kt::Text;

Text text_of(Runtime& rt, const std::string& cp437) {
  return Text(rt, reinterpret_cast<const uint8_t*>(cp437.data()), static_cast<Int>(cp437.size()));
}

Text utf8_text(Runtime& rt, const char* utf8) { return text_of(rt, kt::utf8_to_cp437(utf8)); }

std::string upper_cased(std::string word) {
  for (char& c : word) c = kt::ascii_upper(c);
  return word;
}

void print_glyphs(Runtime& rt, Console& console) {
  for (int first = 0; first < 256; first += 32) {
    std::string row;
    for (int ch = first; ch < first + 32; ++ch) row += static_cast<char>(ch);
    console.print_line(text_of(rt, row));
  }
}

void print_key(Runtime& rt, Console& console) {
  Text key;
  while ((key = console.poll_key()).empty()) rt.machine().idle(kt::kIdleForever);
  char line[32];
  if (key.length() == 2) std::snprintf(line, sizeof line, "key 00 %02X", key[1]);
  else std::snprintf(line, sizeof line, "key %02X", key[0]);
  console.print_line(Text(rt, line));
}

void print_cursor(Runtime& rt, Console& console) {
  kt::CursorPos pos = rt.machine().cursor();
  char line[32];
  std::snprintf(line, sizeof line, "cursor %d,%d", pos.row + 1, pos.column + 1);
  console.print_line(Text(rt, line));
}

constexpr uint16_t kPageBytes = 2 * 80 * 25;

void save_page(kt::Machine& machine, std::vector<uint16_t>& page) {
  page.clear();
  for (uint16_t offset = 0; offset < kPageBytes; offset += 2) page.push_back(machine.peek16(kt::kColourSeg, offset));
}

void restore_page(kt::Machine& machine, const std::vector<uint16_t>& page) {
  for (size_t i = 0; i < page.size(); ++i) machine.poke16(kt::kColourSeg, static_cast<uint16_t>(2 * i), page[i]);
}

[[noreturn]] void usage(kt::TerminalMachine& machine, const char* what) {
  std::fprintf(stderr, "console_probe: %s\n", what);
  machine.exit(99);
}

// Deeper and deeper until the stack runs out (the depth never reaches
// `limit`). Each call reads its caller's frame, which therefore stays.
[[gnu::noinline]] int recurse(int depth, int limit, volatile char* caller) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth + caller[0]);
  if (depth >= limit) return frame[0];
  return recurse(depth + 1, limit, frame) + frame[0];
}

void crash(kt::TerminalMachine& machine, const std::string& how) {
  machine.idle(0);  // what was drawn is on the terminal
  volatile char start[1] = {0};
  if (how == "overflow") recurse(0, std::atoi("2147483647"), start);
  if (how == "segv") raise(SIGSEGV);
  if (how == "abort") std::abort();
  if (how == "throw") throw std::runtime_error("nobody catches this");
  usage(machine, ("unknown crash " + how).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  kt::TerminalMachine machine(argc, argv);
  std::vector<uint8_t> strings(32768);
  Runtime rt(machine, strings.data(), static_cast<uint16_t>(strings.size()), "PROBE");
  Console console(rt);
  std::vector<uint16_t> saved_page;

  int i = 1;
  auto next = [&]() -> const char* {
    if (i >= argc) usage(machine, "an action lacks its argument");
    return argv[i++];
  };
  auto number = [&]() { return static_cast<Int>(std::atoi(next())); };

  while (i < argc) {
    std::string action = argv[i++];
    if (action == "line") {
      console.print_line(utf8_text(rt, next()));
    } else if (action == "print") {
      console.print(utf8_text(rt, next()));
    } else if (action == "clear") {
      console.clear_screen();
    } else if (action == "colours") {
      Int foreground = number();
      console.set_colours(foreground, number());
    } else if (action == "glyphs") {
      print_glyphs(rt, console);
    } else if (action == "place") {
      Int row = number();
      console.place_cursor(row, number(), 0);
    } else if (action == "cursor") {
      print_cursor(rt, console);
    } else if (action == "key") {
      print_key(rt, console);
    } else if (action == "pause") {
      console.pause(std::atoi(next()));
    } else if (action == "retraces") {
      machine.wait_retraces(static_cast<uint32_t>(std::atoi(next())));
    } else if (action == "save") {
      machine.screen_will_be_restored();
      save_page(machine, saved_page);
    } else if (action == "restore") {
      restore_page(machine, saved_page);
    } else if (action == "run") {
      console.run_command(text_of(rt, upper_cased(kt::utf8_to_cp437(next()))));
    } else if (action == "tail") {
      console.print_line(console.command_tail());
    } else if (action == "clock") {
      console.print_line(console.clock_text());
    } else if (action == "status") {
      rt.set_exit_status(static_cast<uint16_t>(std::atoi(next())));
    } else if (action == "fail") {
      rt.fail(kt::Error::kIllegalFunctionCall);
    } else if (action == "mouse") {
      machine.watch_mouse(true);
    } else if (action == "crash") {
      crash(machine, next());
    } else {
      usage(machine, ("unknown action " + action).c_str());
    }
  }
  rt.end();
}
