// A tiny virtual terminal for tests: a grid of cells that the presenter's
// bytes act on, so tests look at what a terminal would show instead of at
// escape bytes. It knows the subset the presenter sends (CUP, the relative
// moves, CR, LF, BS, SGR colours of 8, 16 and 256 colours and RGB, bold,
// underline, blink and reverse, DECSTBM, SU, IND, RI, ED 1 and 2, DECSC and DECRC,
// the alternate screen 1049, cursor show/hide, and the DEC line-drawing set
// in G0 or G1 with SO and SI) and behaves like xterm there: the pending wrap
// at the last column, the erase in the current background, the colours and
// character sets saved with the cursor, CJK characters two cells wide (a
// character written over half of one blanks its other half), and the lines
// that scroll off the top of the main screen kept in its scroll-back.
// Line-drawing characters are kept as the Unicode characters they draw.
// Anything else, and any move that would leave the screen, is recorded as an
// error.
#pragma once

#include <string>
#include <vector>

namespace kt::test {

// The right cell of a character two cells wide.
inline constexpr char32_t kRightHalf = 0x10FFFF;
// Colours beyond the SGR codes of 8 and 16: 256-colour n, and RGB.
constexpr int colour_256(int n) { return 1000 + n; }
constexpr int colour_rgb(int r, int g, int b) { return 0x1000000 | r << 16 | g << 8 | b; }

struct VtCell {
  char32_t ch = U' ';
  int fg = 39;  // SGR foreground code (39 the terminal's default), or colour_256() or colour_rgb()
  int bg = 49;  // SGR background code (49 the terminal's default), or as fg
  bool blink = false;
  bool bold = false;
  bool underline = false;
  bool reverse = false;

  bool operator==(const VtCell&) const = default;
};

class VtGrid {
 public:
  VtGrid(int rows, int columns);

  void feed(const std::string& bytes);
  // A new size, as a terminal that rewraps lines may leave it: every cell of
  // both screens shows `fill`; the colours, character sets and modes stay,
  // the scroll region is the whole screen again, the cursor (and the saved
  // one) is held inside.
  void resize(int rows, int columns, char32_t fill);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The cell of the screen shown now (main or alternate).
  const VtCell& at(int row, int column) const { return screen()[row * columns_ + column]; }
  VtCell& at(int row, int column) { return screen()[row * columns_ + column]; }
  // The characters of a row of the screen shown now, as UTF-8.
  std::string row_text(int row) const;
  // The rows that scrolled off the top of the main screen, oldest first, as UTF-8.
  const std::vector<std::string>& history() const { return history_; }
  // Writes ASCII text in the default colours, as the user's shell would have.
  void write(int row, int column, const std::string& text);
  // Every cell of the screen shown now, to compare whole screens.
  const std::vector<VtCell>& cells() const { return screen(); }

  bool alternate() const { return alternate_; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  // What the grid could not act on, one line each; empty when all was understood.
  const std::string& errors() const { return errors_; }

 private:
  std::vector<VtCell>& screen() { return alternate_ ? alternate_cells_ : main_cells_; }
  const std::vector<VtCell>& screen() const { return alternate_ ? alternate_cells_ : main_cells_; }
  void print(char32_t ch);
  // Before (row, column) is written: half of a wide character there loses its other half.
  void split_wide(int row, int column);
  // SGR 38 or 48 with its colour from params[i + 1...]; moves i past them.
  int extended_colour(const std::vector<int>& params, size_t& i);
  void line_feed();
  void reverse_line_feed();
  void scroll_region(int lines);
  // DECSC and DECRC: the cursor, the colours and the character sets.
  void save_cursor();
  void restore_cursor(const char* what);
  void control_sequence(const std::string& params, char final);
  void sgr(const std::vector<int>& params);
  void go(int row, int column, const char* what);
  void designate(int set, char final);
  // Whether the character set in use (G0, or G1 after SO) is line drawing.
  bool drawing_lines() const { return line_drawing_[shifted_ ? 1 : 0]; }
  void error(const std::string& what) { errors_ += what + "\n"; }

  int rows_;
  int columns_;
  std::vector<VtCell> main_cells_;
  std::vector<VtCell> alternate_cells_;
  bool alternate_ = false;
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  int saved_row_ = 0;  // DECSC, and entering the alternate screen, save these
  int saved_column_ = 0;
  VtCell saved_pen_;  // entering the alternate screen saves the colours too
  bool line_drawing_[2] = {false, false};  // G0 and G1
  bool shifted_ = false;                   // SO: G1 in use
  bool saved_line_drawing_[2] = {false, false};
  bool saved_shifted_ = false;
  int top_ = 0;
  int bottom_;
  VtCell pen_;  // colours of the next printed character
  bool cursor_visible_ = true;
  std::vector<std::string> history_;
  std::string errors_;
};

}  // namespace kt::test
