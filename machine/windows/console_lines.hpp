// The console's screen buffer as a console program that prints lines sees
// it: text goes at a print position and wraps at the window's right edge; a
// line feed on the window's last row makes room by moving the window down,
// or, at the end of the buffer, by scrolling the buffer up, whose oldest line
// then goes, as with any console program's output. Lines that leave the
// window stay above it, in the scroll-back; nothing else is ever removed.
// Places are counted in lines from the start, so a place keeps its number
// while the buffer scrolls: the buffer's top row is line dropped().
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kt {

class ConsoleLines {
 public:
  explicit ConsoleLines(HANDLE output) : output_(output) {}

  struct Geometry {
    COORD size{};        // of the buffer
    SMALL_RECT window{};  // rows and columns of the buffer that the window shows
    COORD cursor{};
  };
  // What the console says now; false when it says nothing (no console).
  bool geometry(Geometry& out) const;
  // A window that the user scrolled away from the cursor comes back to it,
  // as it does when a program prints.
  void bring_window_to_cursor();

  int64_t line_of_row(int row) const { return row + dropped_; }
  int row_of_line(int64_t line) const { return static_cast<int>(line - dropped_); }

  // `lines` rows leave the window at its top: the window moves down as far
  // as the buffer goes, and the buffer scrolls up for the rest, its new rows
  // blank in `fill`.
  void make_room(int lines, WORD fill);
  // The last row of the window that holds more than blanks; the row above
  // the window when none does.
  int last_used_row() const;

  // --- Printing: the print position in lines and buffer columns ----------------
  // Room is made when the line is below the window.
  void print_at(int64_t line, int column);
  int64_t print_line() const { return line_; }
  int print_column() const { return column_; }
  // The cell at the print position, after a line feed when that stands past
  // the window's right edge.
  void put(const CHAR_INFO& cell);
  // The attribute of the cell at the print position.
  WORD attribute_here();
  void carriage_return();
  void backspace();
  // To the next line's start; from the window's last row room is made,
  // new blanks in `fill`.
  void line_feed(WORD fill);
  // Writes what put() gathered; the cursor goes to the print position.
  void end_print();

 private:
  void write_gathered();
  // Room made below the window until the print line is on it.
  void show_print_line(WORD fill);

  HANDLE output_;
  int64_t dropped_ = 0;  // rows that scrolled off the buffer's top
  int64_t line_ = 0;
  int column_ = 0;  // may stand one past the window's right edge
  Geometry geometry_{};  // while printing
  std::vector<CHAR_INFO> gathered_;  // cells put on the print line, up to the print column
};

}  // namespace kt
