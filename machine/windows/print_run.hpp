// Tells printed text among the writes to the page. The programs print by
// writing cells one after another from the cursor on, with a new line as the
// scroll of rows 1-24 (on row 24 or 25) or as the step to the next row's first
// column, and then place the cursor right after the text. A PrintRun follows
// the writes from where the cursor was placed; when the cursor is placed
// again it says whether they were printing that ends there, so the console
// can be given them as a console program prints: in lines that wrap at the
// window's edge and scroll it. Any other write ends the run: what it held
// stays cells of the page.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/machine.hpp"

namespace kt {

class PrintRun {
 public:
  struct Step {
    enum class Kind : uint8_t { kCell, kNewLine };
    Kind kind;
    // A cell: character | attribute << 8. A new line: the attribute of the
    // blanks it brings (the scroll's, or the text's), << 8.
    uint16_t cell;
  };

  // Follows the writes from the cursor at `at` on.
  void start(CursorPos at);
  // A write that is not printing: nothing is followed until the next placement.
  void end();
  // A cell written on the page (0-based); false when it does not go on
  // printing (the run has ended).
  bool cell(int row, int column, uint16_t value);
  // The BIOS scroll of the page; false when it is not a new line of printing.
  bool scroll(int top, int left, int bottom, int right, int lines, uint8_t attribute);
  // The cursor placed at `at`: the steps printed since the last placement
  // when they end there (a new line that moved the cursor down included;
  // possibly none), else nothing. Either way the run goes on from the cursor.
  std::optional<std::vector<Step>> placed(CursorPos at);

 private:
  static constexpr int kColumns = 80;
  static constexpr int kLastScrolledRow = 23;  // row 24, the bottom of the rows that scroll

  // A new line step, its blanks in `attribute`: printing goes on at `row`'s start.
  void add_new_line(uint8_t attribute, int row);

  bool following_ = false;  // a placement started the run and nothing ended it
  int row_ = 0;             // where the next printed character goes;
  int column_ = 0;          // column 80 after a character in the last column
  uint8_t attribute_ = 0x07;  // of the last character: the blanks of a new line
  std::vector<Step> steps_;
};

}  // namespace kt
