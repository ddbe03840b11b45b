// A tiny virtual terminal for tests: a grid of cells that the presenter's
// bytes act on, so tests look at what a terminal would show instead of at
// escape bytes. It knows the subset the presenter sends (CUP, the relative
// moves, CR, LF, BS, SGR colours and blink, DECSTBM, SU, IND, RI, ED 2,
// DECSC and DECRC, the alternate screen 1049 and cursor show/hide) and
// behaves like xterm there, the pending wrap at the last column, the erase in
// the current background and the colours saved with the cursor included. Anything else, and any move
// that would leave the screen, is recorded as an error.
#pragma once

#include <string>
#include <vector>

namespace kt::test {

struct VtCell {
  char32_t ch = U' ';
  int fg = 39;  // SGR foreground code, 39 the terminal's default
  int bg = 49;  // SGR background code, 49 the terminal's default
  bool blink = false;

  bool operator==(const VtCell&) const = default;
};

class VtGrid {
 public:
  VtGrid(int rows, int columns);

  void feed(const std::string& bytes);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The cell of the screen shown now (main or alternate).
  const VtCell& at(int row, int column) const { return screen()[row * columns_ + column]; }
  VtCell& at(int row, int column) { return screen()[row * columns_ + column]; }
  // The characters of a row of the screen shown now, as UTF-8.
  std::string row_text(int row) const;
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
  void line_feed();
  void reverse_line_feed();
  void scroll_region(int lines);
  void control_sequence(const std::string& params, char final);
  void sgr(const std::vector<int>& params);
  void go(int row, int column, const char* what);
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
  VtCell saved_pen_;
  int top_ = 0;
  int bottom_;
  VtCell pen_;  // colours of the next printed character
  bool cursor_visible_ = true;
  std::string errors_;
};

}  // namespace kt::test
