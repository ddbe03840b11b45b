// The sim's visible page as a grid of cells, for tests that compare whole
// screens: fill it with a pattern, paint expected spans, list the differences.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "machine/sim/sim_machine.hpp"

namespace kt::test {

class Grid {
 public:
  static constexpr int kRows = EmulatedPc::kRows;
  static constexpr int kColumns = EmulatedPc::kColumns;

  Grid() : cells_(kRows * kColumns, 0x0720) {}

  // Text that was on the screen before: letters and digits in changing colours.
  static Grid pattern() {
    Grid grid;
    static constexpr char kChars[] = "Lorem ipsum dolor sit amet 0123456789 ";
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        uint16_t ch = static_cast<uint8_t>(kChars[(row * 7 + column) % (sizeof kChars - 1)]);
        uint16_t attribute = static_cast<uint16_t>(((row % 8) << 4) | ((column + row) % 15 + 1));
        grid.cells_[static_cast<size_t>(row * kColumns + column)] = static_cast<uint16_t>(ch | attribute << 8);
      }
    }
    return grid;
  }

  static Grid of(SimMachine& sim) {
    Grid grid;
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) grid.cells_[index(row + 1, column + 1)] = sim.pc().cell(row, column);
    }
    return grid;
  }

  // Writes the grid into the sim's visible page.
  void load_into(SimMachine& sim) const {
    const uint16_t segment = sim.pc().mono() ? kMonoSeg : kColourSeg;
    for (size_t i = 0; i < cells_.size(); ++i) sim.pc().poke16(segment, static_cast<uint16_t>(2 * i), cells_[i]);
  }

  // `text` from (row, column), 1-based, in `attribute`.
  Grid& paint(int row, int column, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      cells_[index(row, column) + i] = static_cast<uint16_t>(static_cast<uint8_t>(text[i]) | attribute << 8);
    }
    return *this;
  }

  uint16_t at(int row, int column) const { return cells_[index(row, column)]; }
  std::string text(int row, int column, int length) const {
    std::string out;
    for (int i = 0; i < length; ++i) out += static_cast<char>(at(row, column + i) & 0xFF);
    return out;
  }
  uint8_t attribute(int row, int column) const { return static_cast<uint8_t>(at(row, column) >> 8); }

  // The cells where `actual` differs, as "row,col: got XXXX want YYYY" lines (empty when equal).
  std::string differences(const Grid& actual) const {
    std::string out;
    int shown = 0;
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        if (at(row, column) == actual.at(row, column)) continue;
        if (++shown > 20) return out + "...\n";
        char line[64];
        std::snprintf(line, sizeof line, "%d,%d: got %04X want %04X\n", row, column, actual.at(row, column),
                      at(row, column));
        out += line;
      }
    }
    return out;
  }

 private:
  static size_t index(int row, int column) { return static_cast<size_t>((row - 1) * kColumns + (column - 1)); }

  std::vector<uint16_t> cells_;
};

}  // namespace kt::test
