#include "machine/windows/print_run.hpp"

#include <utility>

namespace kt {

void PrintRun::start(CursorPos at) {
  following_ = true;
  row_ = at.row;
  column_ = at.column;
  steps_.clear();
}

void PrintRun::end() {
  following_ = false;
  steps_.clear();
}

bool PrintRun::cell(int row, int column, uint16_t value) {
  if (!following_) return false;
  // Past column 80 a character goes to the next row's first column; from
  // row 24 on, the scroll that makes that row came first.
  if (column_ == kColumns && row_ < kLastScrolledRow && row == row_ + 1 && column == 0) add_new_line(attribute_, row);
  if (row != row_ || column != column_) {
    end();
    return false;
  }
  steps_.push_back({Step::Kind::kCell, value});
  attribute_ = static_cast<uint8_t>(value >> 8);
  ++column_;
  return true;
}

bool PrintRun::scroll(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  const bool new_line = top == 0 && left == 0 && bottom == kLastScrolledRow && right == kColumns - 1 && lines == 1;
  if (!following_ || !new_line || row_ < kLastScrolledRow) {
    end();
    return false;
  }
  add_new_line(attribute, kLastScrolledRow);
  return true;
}

void PrintRun::add_new_line(uint8_t attribute, int row) {
  steps_.push_back({Step::Kind::kNewLine, static_cast<uint16_t>(attribute << 8)});
  row_ = row;
  column_ = 0;
}

std::optional<std::vector<PrintRun::Step>> PrintRun::placed(CursorPos at) {
  std::optional<std::vector<Step>> printed;
  if (following_) {
    // The cursor shows column 80 for a text that ended in it.
    const int shown_column = column_ == kColumns ? kColumns - 1 : column_;
    if (at.row == row_ && at.column == shown_column) {
      printed = std::move(steps_);
    } else if (at.row == row_ + 1 && at.row <= kLastScrolledRow && at.column == 0) {
      add_new_line(attribute_, at.row);
      printed = std::move(steps_);
    }
  }
  steps_.clear();
  if (!printed) start(at);
  return printed;
}

}  // namespace kt
