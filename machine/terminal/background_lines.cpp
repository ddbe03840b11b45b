/*
 * Copies rows of the emulated screen into text lines that end in CR LF, with trailing spaces
 * trimmed, and gathers them in lines_ until take empties it. shown_ marks the rows already copied,
 * so a row is copied at most once until it is marked unshown. Cursor moves and scrolls decide when
 * a row counts as finished.
 */
#include "machine/terminal/background_lines.hpp"

#include <algorithm>

namespace kt {

void BackgroundLines::cursor_moved(CursorPos from) {
  const int to = pc_.cursor().row;
  // Each row the cursor leaves while going down is finished; a move up copies nothing.
  for (int row = from.row; row < to; ++row) done(row);
}

void BackgroundLines::scrolled(int top, int bottom, int lines, CursorPos cursor) {
  const int height = bottom - top + 1;
  // When nothing is kept by the scroll, the rows are only marked unshown, and nothing is copied.
  if (lines <= 0 || lines >= height) {
    std::fill(shown_.begin() + top, shown_.begin() + bottom + 1, false);
    return;
  }
  // The adapter has scrolled already: the row printed at the bottom is now
  // `lines` rows higher.
  if (cursor.row == bottom) done(bottom - lines);
  std::copy(shown_.begin() + top + lines, shown_.begin() + bottom + 1, shown_.begin() + top);
  // The flags move with their rows, and the rows that come in are unshown.
  std::fill(shown_.begin() + bottom + 1 - lines, shown_.begin() + bottom + 1, false);
}

void BackgroundLines::all_shown() { shown_.fill(true); }

void BackgroundLines::none_shown() { shown_.fill(false); }

std::string BackgroundLines::take() {
  std::string lines;
  lines.swap(lines_);
  return lines;
}

void BackgroundLines::done(int row) {
  if (row < 0 || row >= EmulatedPc::kRows || shown_[row]) return;
  shown_[row] = true;
  std::string text;
  for (int column = 0; column < EmulatedPc::kColumns; ++column) {
    const auto ch = static_cast<char>(pc_.cell(row, column));
    // A NUL character reads as a space.
    text += ch == 0 ? ' ' : ch;
  }
  // A blank row trims to the empty string, because npos + 1 is 0.
  text.erase(text.find_last_not_of(' ') + 1);
  lines_ += text + "\r\n";
}

}  // namespace kt
