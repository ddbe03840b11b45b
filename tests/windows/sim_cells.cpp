// What korvel leaves on the screen of the sim machine, for the wine suite to
// compare with the console's cells: `sim_cells BEFORE KEYS TAIL...` starts
// from the top-left 80 x 25 cells of a console dump (console_cells dump, of
// a window that size or larger), presses KEYS (names joined by commas: Up,
// Down, Left, Right, Enter, Esc) and runs korvel with TAIL. It prints those
// cells as the dump writes them, a cell the program left as it found it in
// the dump's own spelling, then "status N".
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "machine/hosted/cp437.hpp"
#include "machine/sim/sim_machine.hpp"
#include "menu/korvel.hpp"

namespace {

constexpr int kRows = kt::EmulatedPc::kRows;
constexpr int kColumns = kt::EmulatedPc::kColumns;
constexpr size_t kCellDigits = 8;  // four for the character, four for the attributes

struct DumpedCell {
  std::string spelling;  // as the dump wrote it
  uint16_t pc;           // character | attribute << 8
};

bool read_dump(const char* path, std::vector<DumpedCell>& cells) {
  std::ifstream in(path);
  std::string line;
  for (int row = 0; row < kRows; ++row) {
    if (!std::getline(in, line) || line.size() < kColumns * kCellDigits) return false;
    for (int column = 0; column < kColumns; ++column) {
      std::string spelling = line.substr(column * kCellDigits, kCellDigits);
      auto ch = static_cast<char32_t>(std::stoul(spelling.substr(0, 4), nullptr, 16));
      auto attributes = static_cast<uint16_t>(std::stoul(spelling.substr(4), nullptr, 16));
      cells.push_back({spelling, static_cast<uint16_t>(kt::cp437_from_unicode(ch) | (attributes & 0xFF) << 8)});
    }
  }
  return true;
}

bool press_keys(kt::SimMachine& sim, const std::string& names) {
  namespace keys = kt::sim_keys;
  static const std::map<std::string, uint16_t> kKeys = {{"Up", keys::kUp},       {"Down", keys::kDown},
                                                       {"Left", keys::kLeft},   {"Right", keys::kRight},
                                                       {"Enter", keys::kEnter}, {"Esc", keys::kEsc}};
  std::istringstream list(names);
  std::string name;
  while (std::getline(list, name, ',')) {
    auto key = kKeys.find(name);
    if (key == kKeys.end()) return false;
    sim.add_key(key->second);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<DumpedCell> before;
  kt::SimMachine sim;
  if (argc < 3 || !read_dump(argv[1], before) || !press_keys(sim, argv[2])) {
    std::cerr << "usage: sim_cells BEFORE_DUMP KEY[,KEY...] TAIL...\n";
    return 2;
  }
  std::string tail;
  for (int i = 3; i < argc; ++i) tail += std::string(i > 3 ? " " : "") + argv[i];
  sim.set_tail(tail);
  for (size_t i = 0; i < before.size(); ++i) sim.pc().poke16(kt::kColourSeg, static_cast<uint16_t>(2 * i), before[i].pc);

  const int status = sim.run([](kt::Machine& machine) { kt::run_korvel(machine); });
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const uint16_t cell = sim.pc().cell(row, column);
      const DumpedCell& found = before[static_cast<size_t>(row * kColumns + column)];
      if (cell == found.pc) {
        std::cout << found.spelling;
      } else {
        char spelling[kCellDigits + 1];
        std::snprintf(spelling, sizeof spelling, "%04X%04X", static_cast<unsigned>(kt::cp437_to_unicode(cell & 0xFF)),
                      static_cast<unsigned>(cell >> 8));
        std::cout << spelling;
      }
    }
    std::cout << '\n';
  }
  std::cout << "status " << status << '\n';
}
