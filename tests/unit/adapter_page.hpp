// Page 0 of the emulated adapter written as the programs write it, for the
// presenter's tests and benchmark: text in an attribute, a korvel-like menu,
// and the whole page saved and put back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/emulated/pc.hpp"

namespace kt::test {

inline void put_text(EmulatedPc& pc, int row, int column, const std::string& text, uint8_t attribute) {
  for (char c : text)
    pc.poke16(kColourSeg, static_cast<uint16_t>(2 * (row * EmulatedPc::kColumns + column++)),
              static_cast<uint16_t>(static_cast<uint8_t>(c) | attribute << 8));
}

inline std::vector<uint16_t> page_cells(const EmulatedPc& pc) {
  std::vector<uint16_t> cells;
  for (int row = 0; row < EmulatedPc::kRows; ++row)
    for (int column = 0; column < EmulatedPc::kColumns; ++column) cells.push_back(pc.cell(row, column));
  return cells;
}

inline void set_page_cells(EmulatedPc& pc, const std::vector<uint16_t>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) pc.poke16(kColourSeg, static_cast<uint16_t>(2 * i), cells[i]);
}

// korvel's menu of RED and GREEN, the bar on RED: a frame from row 4,
// column 9 to row 7, column 17.
inline void draw_test_menu(EmulatedPc& pc) {
  put_text(pc, 4, 9, "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", 0x20);
  put_text(pc, 5, 9, "\xB3 RED   \xB3", 0x20);
  put_text(pc, 6, 9, "\xB3 GREEN \xB3", 0x20);
  put_text(pc, 7, 9, "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9", 0x20);
  put_text(pc, 5, 10, " RED   ", 0x02);
}

}  // namespace kt::test
