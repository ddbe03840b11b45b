// sim_case: one case of the DOSBox suite on the sim machine, so that the one
// core on two machines can be compared cell for cell.
//
//   sim_case run BEFORE AFTER STATUS [--mono] [--keys CODE,...] [--later EVENT,...]
//            [--options VALUE] [--stdin FILE] [--time hh:mm:ss.cc]
//            [--child-prints TEXT] -- PROGRAM WORD...
//       Starts the sim machine from the screen dump BEFORE (as SCRDUMP
//       writes it under DOS), with the keys (hexadecimal scan code and
//       character, as KEYS takes them) waiting and then, one after the
//       other, the keys and mouse events of --later, in MOUSESIM's words
//       (K1C0D, L8.12, R8.12, U, D); with KORVEL_OPTIONS set to VALUE, runs
//       korvel or tamsel with the words as its command tail, and compares
//       the screen, the cursor and the exit status with the dump AFTER and
//       STATUS of the DOS run. A command run through the interpreter prints
//       TEXT and a new line. Prints the differences; exits 1 when there are
//       any.
//   sim_case show DUMP
//       Prints the characters of a screen dump, row by row.
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "delayexec/tamsel.hpp"
#include "machine/sim/sim_machine.hpp"
#include "menu/korvel.hpp"
#include "tests/dos/read_file.hpp"

namespace {

using namespace kt;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCells = kRows * kColumns;
constexpr size_t kMaxDifferencesShown = 12;

// What SCRDUMP writes: the cells of page 0, the cursor's row and column
// (0-based), its shape.
struct ScreenDump {
  std::vector<uint16_t> cells = std::vector<uint16_t>(kCells);
  CursorPos cursor{0, 0};
  uint16_t shape = 0;
};

bool read_dump(const std::string& path, ScreenDump& dump) {
  const std::optional<std::string> bytes = read_file(path);
  if (!bytes || bytes->size() != 2 * kCells + 4) {
    std::fprintf(stderr, "sim_case: %s is not a screen dump\n", path.c_str());
    return false;
  }
  auto byte = [&](size_t i) { return static_cast<uint8_t>((*bytes)[i]); };
  for (int i = 0; i < kCells; ++i) dump.cells[i] = static_cast<uint16_t>(byte(2 * i) | byte(2 * i + 1) << 8);
  dump.cursor = CursorPos{byte(2 * kCells), byte(2 * kCells + 1)};
  dump.shape = static_cast<uint16_t>(byte(2 * kCells + 2) | byte(2 * kCells + 3) << 8);
  return true;
}

uint16_t page_segment(const EmulatedPc& pc) { return pc.mono() ? kMonoSeg : kColourSeg; }

void load_screen(SimMachine& sim, const ScreenDump& dump) {
  for (int i = 0; i < kCells; ++i) {
    sim.pc().poke16(page_segment(sim.pc()), static_cast<uint16_t>(2 * i), dump.cells[i]);
  }
  sim.pc().set_cursor(dump.cursor);
  sim.pc().set_cursor_shape(dump.shape);
}

ScreenDump screen_of(SimMachine& sim) {
  ScreenDump dump;
  for (int i = 0; i < kCells; ++i) dump.cells[i] = sim.pc().cell(i / kColumns, i % kColumns);
  dump.cursor = sim.pc().cursor();
  dump.shape = sim.pc().cursor_shape();
  return dump;
}

std::string row_text(const ScreenDump& dump, int row) {
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    uint8_t ch = static_cast<uint8_t>(dump.cells[row * kColumns + column]);
    text += ch >= 0x20 && ch < 0x7F ? static_cast<char>(ch) : '.';
  }
  return text;
}

// Prints where the screens differ; true when they are the same.
bool same_screens(const ScreenDump& sim, const ScreenDump& dos) {
  std::vector<int> different;
  for (int i = 0; i < kCells; ++i) {
    if (sim.cells[i] != dos.cells[i]) different.push_back(i);
  }
  for (size_t k = 0; k < different.size() && k < kMaxDifferencesShown; ++k) {
    int i = different[k];
    std::printf("  row %d column %d: sim %04X, dos %04X\n", i / kColumns + 1, i % kColumns + 1, sim.cells[i],
                dos.cells[i]);
  }
  if (!different.empty()) {
    std::printf("  %zu cells differ; the screens, sim above dos:\n", different.size());
    for (int row = 0; row < kRows; ++row) {
      std::printf("  %2d %s\n     %s\n", row + 1, row_text(sim, row).c_str(), row_text(dos, row).c_str());
    }
  }
  bool same_cursor = sim.cursor.row == dos.cursor.row && sim.cursor.column == dos.cursor.column;
  if (!same_cursor || sim.shape != dos.shape) {
    std::printf("  cursor: sim row %d column %d shape %04X, dos row %d column %d shape %04X\n", sim.cursor.row + 1,
                sim.cursor.column + 1, sim.shape, dos.cursor.row + 1, dos.cursor.column + 1, dos.shape);
  }
  return different.empty() && same_cursor && sim.shape == dos.shape;
}

struct Case {
  std::string before, after;
  int status = -1;
  bool mono = false;
  std::vector<uint16_t> keys;
  std::vector<std::string> later;
  std::string options;
  std::string stdin_file;
  int hour = 12, minute = 0, second = 0, hundredths = 0;
  std::string child_prints;
  std::string program;
  std::string tail;
};

bool parse_case(int argc, char** argv, Case& c) {
  if (argc < 5) return false;
  c.before = argv[2];
  c.after = argv[3];
  c.status = std::stoi(argv[4]);
  int i = 5;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    std::string option = argv[i];
    if (option == "--mono") {
      c.mono = true;
    } else if (i + 1 >= argc) {
      return false;
    } else if (option == "--keys") {
      std::istringstream list(argv[++i]);
      for (std::string code; std::getline(list, code, ',');) c.keys.push_back(static_cast<uint16_t>(std::stoul(code, nullptr, 16)));
    } else if (option == "--later") {
      std::istringstream list(argv[++i]);
      for (std::string event; std::getline(list, event, ',');) c.later.push_back(event);
    } else if (option == "--options") {
      c.options = argv[++i];
    } else if (option == "--stdin") {
      c.stdin_file = argv[++i];
    } else if (option == "--time") {
      if (std::sscanf(argv[++i], "%d:%d:%d.%d", &c.hour, &c.minute, &c.second, &c.hundredths) != 4) return false;
    } else if (option == "--child-prints") {
      c.child_prints = argv[++i];
    } else {
      return false;
    }
  }
  if (++i >= argc) return false;
  c.program = argv[i];
  for (++i; i < argc; ++i) c.tail += std::string(" ") + argv[i];  // DOS keeps the blank after the name
  return true;
}

// A key or mouse event of MOUSESIM's script, at `at_ms`: K<code>, a button
// let go over a cell (L<row>.<column>, R...: 1-based), a wheel step (U, D).
void add_later(SimMachine& sim, uint64_t at_ms, const std::string& event) {
  using Kind = MouseEvent::Kind;
  switch (event[0]) {
    case 'K':
      sim.add_key(at_ms, static_cast<uint16_t>(std::stoul(event.substr(1), nullptr, 16)));
      return;
    case 'U':
    case 'D':
      sim.add_mouse(at_ms, MouseEvent{event[0] == 'U' ? Kind::kWheelUp : Kind::kWheelDown, 0, 0});
      return;
    default: {
      int row = 0, column = 0;
      std::sscanf(event.c_str() + 1, "%d.%d", &row, &column);
      sim.add_mouse(at_ms, MouseEvent{event[0] == 'L' ? Kind::kLeftRelease : Kind::kOtherRelease,
                                      static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1)});
    }
  }
}

int run_case(const Case& c) {
  ScreenDump before, dos_after;
  if (!read_dump(c.before, before) || !read_dump(c.after, dos_after)) return 2;
  SimMachine sim;
  sim.pc().set_mono(c.mono);
  load_screen(sim, before);
  sim.set_tail(c.tail);
  sim.set_env("COMSPEC=Z:\\COMMAND.COM");
  sim.set_time(c.hour, c.minute, c.second, c.hundredths);
  if (!c.options.empty()) sim.set_env("KORVEL_OPTIONS=" + c.options);
  for (uint16_t key : c.keys) sim.add_key(key);
  for (size_t i = 0; i < c.later.size(); ++i) add_later(sim, sim.now_ms() + i + 1, c.later[i]);
  if (!c.stdin_file.empty()) {
    const std::optional<std::string> bytes = read_file(c.stdin_file);
    if (!bytes) return 2;
    sim.redirect_stdin(*bytes);
  }
  std::string child_output = c.child_prints + "\r\n";
  sim.on_run([&](SimMachine& machine) {
    for (char ch : child_output) machine.pc().teletype(static_cast<uint8_t>(ch));
  });

  int status;
  try {
    status = sim.run([&](Machine& machine) {
      if (c.program == "KORVEL") {
        run_korvel(machine);
      } else {
        run_tamsel(machine);
      }
    });
  } catch (const SimHang&) {
    std::printf("  the sim machine waits for ever\n");
    return 1;
  }
  bool same = same_screens(screen_of(sim), dos_after);
  if (status != c.status) std::printf("  exit status: sim %d, dos %d\n", status, c.status);
  return same && status == c.status ? 0 : 1;
}

int show(const std::string& path) {
  ScreenDump dump;
  if (!read_dump(path, dump)) return 2;
  for (int row = 0; row < kRows; ++row) std::printf("%s\n", row_text(dump, row).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "show" && argc == 3) return show(argv[2]);
  Case c;
  if (mode == "run" && parse_case(argc, argv, c)) return run_case(c);
  std::fprintf(stderr,
               "usage: sim_case run BEFORE AFTER STATUS [--mono] [--keys CODE,...] [--later EVENT,...]\n"
               "                [--options VALUE] [--stdin FILE] [--time hh:mm:ss.cc]\n"
               "                [--child-prints TEXT] -- PROGRAM WORD...\n"
               "       sim_case show DUMP\n");
  return 2;
}
