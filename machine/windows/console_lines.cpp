/*
 * Keeps a print position in lines counted from the start of output and turns it into a buffer row
 * by subtracting dropped_, the rows that make_room scrolled off the buffer's top. put() gathers
 * cells, and write_gathered() writes them in one call before the position moves any other way, so
 * each method that moves or reads at the position writes the gathered cells first. geometry_ is
 * the console's geometry taken in print_at and again after room is made, and the printing methods
 * use that copy rather than asking the console each time.
 */
#include "machine/windows/console_lines.hpp"

#include <algorithm>

namespace kt {
namespace {

CHAR_INFO blank_in(WORD attributes) {
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attributes;
  return blank;
}

// A cell that shows something: a character, or a background colour.
bool used(const CHAR_INFO& cell) {
  // Bits 0x70 are the background colour, so a blank on a black background counts as unused, and so
  // does a cell holding 0.
  return (cell.Char.UnicodeChar != L' ' && cell.Char.UnicodeChar != 0) || (cell.Attributes & 0x70) != 0;
}

}  // namespace

bool ConsoleLines::geometry(Geometry& out) const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) return false;
  out = Geometry{info.dwSize, info.srWindow, info.dwCursorPosition};
  return true;
}

void ConsoleLines::bring_window_to_cursor() {
  Geometry g;
  if (!geometry(g)) return;
  // Setting the cursor where it is scrolls the window just enough to show it.
  if (g.cursor.Y < g.window.Top || g.cursor.Y > g.window.Bottom) SetConsoleCursorPosition(output_, g.cursor);
}

void ConsoleLines::make_room(int lines, WORD fill) {
  Geometry g;
  if (lines <= 0 || !geometry(g)) return;
  // Rows the buffer has under the window; e.g. a buffer of 300 rows with the window's bottom at
  // row 49 leaves 250 rows for the window to move down before any scroll.
  const int below = g.size.Y - 1 - g.window.Bottom;
  int moved = std::min(lines, below);
  // The window follows the cursor down, as it does when a program prints.
  if (moved > 0 && !SetConsoleCursorPosition(output_, COORD{g.window.Left, static_cast<SHORT>(g.window.Bottom + moved)})) {
    // When the cursor cannot be moved, the window is taken not to have moved and all the lines go
    // to the scroll.
    moved = 0;
  }
  // What the window could not take scrolls the buffer, at most its whole height; e.g. 5 lines with
  // 2 rows below: the window takes 2 and the scroll takes 3.
  const int scrolled = std::min(lines - moved, static_cast<int>(g.size.Y));
  if (scrolled <= 0) return;
  // The rows below the first `scrolled` move to the top; the rows they
  // leave at the bottom become blanks (the scroll itself fills only those
  // its destination does not cover).
  if (scrolled < g.size.Y) {
    const SMALL_RECT rows{0, static_cast<SHORT>(scrolled), static_cast<SHORT>(g.size.X - 1), static_cast<SHORT>(g.size.Y - 1)};
    const CHAR_INFO blank = blank_in(fill);
    ScrollConsoleScreenBufferW(output_, &rows, nullptr, COORD{0, 0}, &blank);
  }
  // The last `scrolled` rows are blanked in full here, which also covers a scroll of the whole
  // height, where no ScrollConsoleScreenBufferW call was made.
  const COORD first_blank{0, static_cast<SHORT>(g.size.Y - scrolled)};
  const DWORD cells = static_cast<DWORD>(g.size.X) * static_cast<DWORD>(scrolled);
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, L' ', cells, first_blank, &done);
  FillConsoleOutputAttribute(output_, fill, cells, first_blank, &done);
  // Every line's row is now `scrolled` less, and raising dropped_ keeps the line numbers as they
  // were.
  dropped_ += scrolled;
}

int ConsoleLines::last_used_row() const {
  Geometry g;
  if (!geometry(g)) return -1;
  // Only the window's rows are read, searched from the bottom up; a failed read reports no used
  // row.
  const SHORT width = static_cast<SHORT>(g.window.Right - g.window.Left + 1);
  const SHORT height = static_cast<SHORT>(g.window.Bottom - g.window.Top + 1);
  std::vector<CHAR_INFO> cells(static_cast<size_t>(width) * static_cast<size_t>(height));
  SMALL_RECT rect = g.window;
  if (!ReadConsoleOutputW(output_, cells.data(), COORD{width, height}, COORD{0, 0}, &rect)) return g.window.Top - 1;
  for (int row = height - 1; row >= 0; --row) {
    const auto first = cells.begin() + row * width;
    if (std::any_of(first, first + width, used)) return g.window.Top + row;
  }
  return g.window.Top - 1;
}

// --- Printing ----------------------------------------------------------------------

void ConsoleLines::print_at(int64_t line, int column) {
  write_gathered();
  line_ = line;
  column_ = column;
  // geometry_ must be current before show_print_line compares the print row with the window's
  // bottom.
  geometry(geometry_);
  show_print_line(0x07);
}

void ConsoleLines::show_print_line(WORD fill) {
  // How many rows the print line lies under the window; geometry_ is read again after room is made
  // so later rows and the window agree.
  const int below = row_of_line(line_) - geometry_.window.Bottom;
  if (below <= 0) return;
  make_room(below, fill);
  geometry(geometry_);
}

void ConsoleLines::write_gathered() {
  if (gathered_.empty()) return;
  const SHORT row = static_cast<SHORT>(row_of_line(line_));
  const SHORT count = static_cast<SHORT>(gathered_.size());
  // column_ stands one past the last gathered cell, so the cells end at column_ - 1; e.g. column_
  // 10 with 3 cells writes columns 7 to 9.
  const SHORT last = static_cast<SHORT>(column_ - 1);
  SMALL_RECT rect{static_cast<SHORT>(last - count + 1), row, last, row};
  // A print line above the buffer's top or below its end writes nothing, but its cells are still
  // dropped.
  if (row >= 0 && row < geometry_.size.Y) WriteConsoleOutputW(output_, gathered_.data(), COORD{count, 1}, COORD{0, 0}, &rect);
  gathered_.clear();
}

void ConsoleLines::put(const CHAR_INFO& cell) {
  // A column past the window's right edge means the last cell went in the last column; the wrap
  // waits for the next cell, so text ending in the last column adds no empty line.
  if (column_ > geometry_.window.Right) line_feed(cell.Attributes);
  gathered_.push_back(cell);
  ++column_;
}

WORD ConsoleLines::attribute_here() {
  write_gathered();
  WORD attribute = 0x07;
  DWORD read = 0;
  // column_ may stand one past the right edge, so it is held to the last column; when the read
  // fails, 0x07 is returned.
  const COORD at{static_cast<SHORT>(std::min<int>(column_, geometry_.window.Right)), static_cast<SHORT>(row_of_line(line_))};
  ReadConsoleOutputAttribute(output_, &attribute, 1, at, &read);
  return attribute;
}

void ConsoleLines::carriage_return() {
  write_gathered();
  column_ = geometry_.window.Left;
}

void ConsoleLines::backspace() {
  write_gathered();
  if (column_ > geometry_.window.Left) --column_;
}

void ConsoleLines::line_feed(WORD fill) {
  write_gathered();
  column_ = geometry_.window.Left;
  ++line_;
  show_print_line(fill);
}

void ConsoleLines::end_print() {
  write_gathered();
  const COORD at{static_cast<SHORT>(std::min<int>(column_, geometry_.window.Right)), static_cast<SHORT>(row_of_line(line_))};
  SetConsoleCursorPosition(output_, at);
}

}  // namespace kt
