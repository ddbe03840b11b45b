/*
 * Emulates enough of a VT-style terminal to check the presenter's output. feed parses escape
 * sequences, CSI, C0 controls and UTF-8 into cursor moves, pen changes, scrolls and prints on a
 * main or alternate cell grid. Anything it does not model is reported through error, so tests can
 * expect errors() to be empty. A wide character takes two cells, the second marked kRightHalf.
 * pending_wrap_ holds the deferred wrap at the last column, and save and restore carry the cursor,
 * pen and character-set state together.
 */
#include "tests/unit/vt_grid.hpp"

#include <algorithm>

#include "machine/hosted/utf8.hpp"

namespace kt::test {
namespace {

// What the DEC special graphics set draws for the characters the presenter
// uses: corners, lines, tees, the cross, the checkerboard and the block.
char32_t line_drawing(char32_t ch) {
  switch (ch) {
    case 'j': return U'┘';
    case 'k': return U'┐';
    case 'l': return U'┌';
    case 'm': return U'└';
    case 'n': return U'┼';
    case 'q': return U'─';
    case 't': return U'├';
    case 'u': return U'┤';
    case 'v': return U'┴';
    case 'w': return U'┬';
    case 'x': return U'│';
    case 'a': return U'▒';
    case '0': return U'█';
    default: return ch;
  }
}

// Characters in these fixed ranges take two cells; all others take one.
bool is_wide(char32_t ch) { return (ch >= 0x2E80 && ch <= 0xA4CF) || (ch >= 0xAC00 && ch <= 0xD7A3) || (ch >= 0xFF00 && ch <= 0xFF60); }

// An empty field becomes -1 so callers can tell it apart and apply defaults: "" gives {-1}, "5;"
// gives {5, -1}, "12;3" gives {12, 3}.
std::vector<int> numbers(const std::string& params) {
  std::vector<int> out;
  int n = -1;
  for (char c : params) {
    if (c == ';') {
      out.push_back(n);
      n = -1;
    } else {
      n = (n < 0 ? 0 : n * 10) + (c - '0');
    }
  }
  out.push_back(n);
  return out;
}

}  // namespace

VtGrid::VtGrid(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      main_cells_(static_cast<size_t>(rows * columns)),
      alternate_cells_(static_cast<size_t>(rows * columns)),
      bottom_(rows - 1) {}

// Both screens are refilled, the scroll region spans every row again, and both the cursor and the
// saved cursor are clamped into the new size.
void VtGrid::resize(int rows, int columns, char32_t fill) {
  rows_ = rows;
  columns_ = columns;
  main_cells_.assign(static_cast<size_t>(rows * columns), VtCell{fill});
  alternate_cells_ = main_cells_;
  top_ = 0;
  bottom_ = rows - 1;
  row_ = std::min(row_, rows - 1);
  column_ = std::min(column_, columns - 1);
  saved_row_ = std::min(saved_row_, rows - 1);
  saved_column_ = std::min(saved_column_, columns - 1);
  pending_wrap_ = false;
}

// Skipping right halves makes a wide character appear once; every other cell gives one code point.
std::string VtGrid::row_text(int row) const {
  std::string out;
  for (int column = 0; column < columns_; ++column)
    if (at(row, column).ch != kRightHalf) append_code_point(out, at(row, column).ch);
  return out;
}

void VtGrid::write(int row, int column, const std::string& text) {
  // Puts cells straight in without the pen, the cursor or wrapping, one byte per cell.
  for (char c : text) at(row, column++) = VtCell{static_cast<char32_t>(c)};
}

void VtGrid::feed(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i++]);
    if (b == 0x1B) {
      // A sequence cut off at the end of the bytes is reported and the rest is dropped; no parse
      // state carries over between feeds, so each feed must hold whole sequences.
      if (i >= bytes.size()) return error("ESC at the end of the bytes");
      const char kind = bytes[i++];
      if (kind == '(' || kind == ')') {
        if (i >= bytes.size()) return error("unfinished character set designation");
        designate(kind == '(' ? 0 : 1, bytes[i++]);
      } else if (kind == '7') {
        save_cursor();
      } else if (kind == '8') {
        restore_cursor("DECRC");
      } else if (kind == 'D') {
        line_feed();
      } else if (kind == 'M') {
        reverse_line_feed();
      } else if (kind == '[') {
        std::string params;
        // Parameters are digits, ';' and '?'; the first other byte is the final byte.
        while (i < bytes.size() && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';' || bytes[i] == '?'))
          params += bytes[i++];
        if (i >= bytes.size()) return error("unfinished CSI " + params);
        control_sequence(params, bytes[i++]);
      } else {
        error(std::string("ESC ") + kind);
      }
    } else if (b == '\r') {
      column_ = 0;
      pending_wrap_ = false;
    } else if (b == '\n') {
      line_feed();
    } else if (b == 0x0E || b == 0x0F) {
      // SO (0x0E) shifts to G1, SI (0x0F) back to G0.
      shifted_ = b == 0x0E;
    } else if (b == '\b') {
      // At a pending wrap the cursor stays in the last column, and only the wrap is cancelled.
      if (column_ > 0 && !pending_wrap_) --column_;
      pending_wrap_ = false;
    } else if (b < 0x20 || b == 0x7F) {
      error("control byte " + std::to_string(b));
    } else {
      // UTF-8: the presenter sends only well-formed sequences. Marks that
      // combine with the character before take no cell and are not kept.
      char32_t ch = b;
      // The lead byte gives the count of continuation bytes and its own payload bits. For example,
      // E2 94 80 gives 2, then 0x94, then 0x2500.
      int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
      if (more) ch = b & (more == 3 ? 0x07 : more == 2 ? 0x0F : 0x1F);
      for (; more > 0 && i < bytes.size(); --more) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i++]) & 0x3F);
      // Combining marks U+0300 to U+036F are dropped.
      if (ch < 0x300 || ch > 0x36F) print(ch);
    }
  }
}

void VtGrid::print(char32_t ch) {
  const int width = is_wide(ch) ? 2 : 1;
  // The wrap happens before printing, whether pending from the previous character or because a
  // wide character would not fit in the columns left.
  if (pending_wrap_ || column_ + width > columns_) {
    column_ = 0;
    pending_wrap_ = false;
    line_feed();
  }
  // Any wide character partly under the new cells loses both halves.
  for (int half = 0; half < width; ++half) split_wide(row_, column_ + half);
  VtCell& cell = at(row_, column_);
  cell = pen_;
  cell.ch = drawing_lines() ? line_drawing(ch) : ch;
  if (width == 2) {
    at(row_, column_ + 1) = pen_;
    at(row_, column_ + 1).ch = kRightHalf;
  }
  // At the last column the cursor stays put and the wrap is deferred: on 80 columns, a character
  // at column 79 leaves the cursor at 79.
  if (column_ + width < columns_) column_ += width;
  else pending_wrap_ = true;
}

void VtGrid::split_wide(int row, int column) {
  VtCell& cell = at(row, column);
  if (cell.ch == kRightHalf && column > 0) at(row, column - 1).ch = U' ';
  if (column + 1 < columns_ && at(row, column + 1).ch == kRightHalf) at(row, column + 1).ch = U' ';
  if (cell.ch == kRightHalf) cell.ch = U' ';
}

void VtGrid::line_feed() {
  pending_wrap_ = false;
  // Only a scroll of the whole main screen saves its top row to history_.
  if (row_ == bottom_ && top_ == 0 && !alternate_) history_.push_back(row_text(0));
  // Below the region the cursor moves down until the last row, without scrolling.
  if (row_ == bottom_) scroll_region(1);
  else if (row_ + 1 < rows_) ++row_;
}

void VtGrid::reverse_line_feed() {
  pending_wrap_ = false;
  // Away from the top margin the cursor just moves up. At the margin the region's rows shift down
  // and the top row is blanked in the pen's background.
  if (row_ != top_) {
    if (row_ > 0) --row_;
    return;
  }
  for (int row = bottom_; row > top_; --row)
    for (int column = 0; column < columns_; ++column) at(row, column) = at(row - 1, column);
  for (int column = 0; column < columns_; ++column) at(top_, column) = VtCell{U' ', 39, pen_.bg};
}

// Rows move up by lines, and rows with nothing below them in the region become blanks in the pen's
// background; lines of the region's height or more blank it all.
void VtGrid::scroll_region(int lines) {
  for (int row = top_; row <= bottom_; ++row) {
    const int from = row + lines;
    for (int column = 0; column < columns_; ++column)
      at(row, column) = from <= bottom_ ? at(from, column) : VtCell{U' ', 39, pen_.bg};
  }
}

void VtGrid::go(int row, int column, const char* what) {
  // A target off the screen is reported and then clamped, so later bytes still land somewhere.
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
    error(std::string(what) + " out of the screen to " + std::to_string(row) + "," + std::to_string(column));
  row_ = std::max(0, std::min(row, rows_ - 1));
  column_ = std::max(0, std::min(column, columns_ - 1));
  pending_wrap_ = false;
}

void VtGrid::designate(int set, char final) {
  // '0' selects line drawing and 'B' ASCII; others are errors.
  if (final == '0' || final == 'B') line_drawing_[set] = final == '0';
  else error(std::string("character set ") + final);
}

void VtGrid::save_cursor() {
  saved_row_ = row_;
  saved_column_ = column_;
  saved_pen_ = pen_;
  saved_line_drawing_[0] = line_drawing_[0];
  saved_line_drawing_[1] = line_drawing_[1];
  saved_shifted_ = shifted_;
}

void VtGrid::restore_cursor(const char* what) {
  pen_ = saved_pen_;
  line_drawing_[0] = saved_line_drawing_[0];
  line_drawing_[1] = saved_line_drawing_[1];
  shifted_ = saved_shifted_;
  go(saved_row_, saved_column_, what);
}

void VtGrid::control_sequence(const std::string& params, char final) {
  // Private modes: 25 shows or hides the cursor, and 1049 enters or leaves the alternate screen.
  // Entering saves the cursor and clears the alternate cells; leaving restores the cursor.
  // Entering twice or leaving twice is an error.
  if (!params.empty() && params[0] == '?') {
    const std::string mode = params.substr(1) + final;
    if (mode == "25h" || mode == "25l") {
      cursor_visible_ = final == 'h';
    } else if (mode == "1049h" && !alternate_) {
      save_cursor();
      alternate_ = true;
      alternate_cells_.assign(static_cast<size_t>(rows_ * columns_), VtCell{});
    } else if (mode == "1049l" && alternate_) {
      alternate_ = false;
      restore_cursor("restored cursor");
    } else {
      error("mode ?" + mode);
    }
    return;
  }
  const std::vector<int> n = numbers(params);
  // A missing first parameter counts as 1, but an explicit 0 is used as it stands.
  const int first = n[0] < 0 ? 1 : n[0];
  switch (final) {
    case 'H': go(first - 1, (n.size() > 1 && n[1] > 0 ? n[1] : 1) - 1, "CUP"); return;
    case 'A': go(row_ - first, column_, "CUU"); return;
    case 'B': go(row_ + first, column_, "CUD"); return;
    case 'C': go(row_, column_ + first, "CUF"); return;
    case 'D': go(row_, column_ - first, "CUB"); return;
    case 'S': scroll_region(first); return;
    case 'J': {
      // ED 2: the whole screen; ED 1: from the top-left corner to the cursor, inclusive.
      if (n[0] != 1 && n[0] != 2) return error("ED " + params);
      // ED 1 clears up to and including the cursor's cell; ED 0 is reported as not modelled.
      const auto end = n[0] == 2 ? screen().end() : screen().begin() + row_ * columns_ + column_ + 1;
      std::fill(screen().begin(), end, VtCell{U' ', 39, pen_.bg});
      return;
    }
    case 'm': sgr(n); return;
    case 'r': {
      const int top = first - 1;
      const int bottom = (n.size() > 1 && n[1] > 0 ? n[1] : rows_) - 1;
      // A region of fewer than two rows, or one past the screen, is refused. Otherwise the cursor
      // goes home to the absolute top left.
      if (top >= bottom || bottom >= rows_) return error("DECSTBM " + params);
      top_ = top;
      bottom_ = bottom;
      go(0, 0, "DECSTBM");
      return;
    }
    default: error("CSI " + params + final);
  }
}

int VtGrid::extended_colour(const std::vector<int>& params, size_t& i) {
  // "5;n" is a 256-colour index and "2;r;g;b" a direct colour; i moves past the parameters used,
  // so sgr continues after them.
  if (i + 2 < params.size() && params[i + 1] == 5) {
    i += 2;
    return colour_256(params[i]);
  }
  if (i + 4 < params.size() && params[i + 1] == 2) {
    i += 4;
    return colour_rgb(params[i - 2], params[i - 1], params[i]);
  }
  // With the colour missing, i moves to the end so sgr stops, and the default colour 39 is
  // returned.
  error("SGR 38/48 without its colour");
  i = params.size();
  return 39;
}

void VtGrid::sgr(const std::vector<int>& params) {
  for (size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 38) pen_.fg = extended_colour(params, i);
    else if (p == 48) pen_.bg = extended_colour(params, i);
    else if (p <= 0) pen_ = VtCell{};
    else if (p == 1) pen_.bold = true;
    else if (p == 4) pen_.underline = true;
    else if (p == 7) pen_.reverse = true;
    else if (p == 5) pen_.blink = true;
    else if (p == 25) pen_.blink = false;
    else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) pen_.fg = p;
    else if ((p >= 40 && p <= 47) || p == 49) pen_.bg = p;
    else error("SGR " + std::to_string(p));
  }
}

}  // namespace kt::test
