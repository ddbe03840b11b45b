// What the terminal showed before the program drew, as read back from it:
// for every cell of the terminal, what paints it again exactly (its SGR
// parameters and its character, as the terminal reported them), and the
// adapter cell that stands for it on the program's page. It is what lies
// under the program's page: it moves when the page scrolls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kt {

struct BackdropCell {
  enum class Kind : uint8_t {
    kUnknown,    // nothing could be read there
    kNarrow,     // a character of one cell
    kWide,       // the left cell of a character two cells wide
    kWideRight,  // the right cell of one: painted with its left cell
  };
  Kind kind = Kind::kUnknown;
  uint16_t pen = 0;    // its SGR parameters: Backdrop::pen_parameters()
  uint16_t page = 0;   // the adapter cell that stands for it (character | attribute << 8)
  std::string glyph;   // UTF-8: the character and any marks that combine with it
};

class Backdrop {
 public:
  // Nothing read: every cell unknown.
  Backdrop() = default;
  // `rows` x `columns` cells, all unknown.
  Backdrop(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  bool empty() const { return cells_.empty(); }

  // The cell at (row, column), 0-based; an unknown one outside.
  const BackdropCell& at(int row, int column) const;
  bool known(int row, int column) const { return at(row, column).kind != BackdropCell::Kind::kUnknown; }
  void set(int row, int column, BackdropCell cell);
  // Whether the cell was read as a blank in the terminal's own colours.
  bool plain_blank(int row, int column) const;
  // How many rows from the top hold something within the first `rows` x
  // `columns` cells: down to the last with a cell that is not a plain blank
  // (a cell not read may hold anything).
  int rows_in_use(int rows, int columns) const;

  // The pen for SGR parameters such as "0;1;31", each kept once.
  uint16_t pen(std::string_view parameters);
  const std::string& pen_parameters(uint16_t pen) const { return pens_[pen]; }

  // Rows top..bottom (0-based, whole rows) move up `lines`, as the
  // terminal's lines do in a scroll; the rows that come in at the bottom are
  // blanks in the terminal's own colours when `blank_in`, else unknown.
  void scroll_up(int top, int bottom, int lines, bool blank_in);

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<BackdropCell> cells_;
  std::vector<std::string> pens_{"0"};
};

// A blank in the terminal's own colours, standing for the adapter cell `page`.
BackdropCell blank_backdrop_cell(uint16_t page);

}  // namespace kt
