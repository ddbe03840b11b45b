/*
 * Keeps the read-back terminal contents as a row-major vector of rows_ x columns_ BackdropCells.
 * It also keeps a table of distinct SGR parameter strings indexed by pen number, where pen 0 is
 * "0". Out-of-range reads return a shared unknown cell and out-of-range writes are dropped, so
 * callers may probe past the edges.
 */
#include "machine/terminal/backdrop.hpp"

#include <algorithm>

namespace kt {
namespace {

constexpr uint16_t kPlainBlank = 0x0720;  // a blank in light grey on black

const BackdropCell kNothing;

}  // namespace

Backdrop::Backdrop(int rows, int columns)
    : rows_(std::max(rows, 0)), columns_(std::max(columns, 0)), cells_(static_cast<size_t>(rows_ * columns_)) {}

const BackdropCell& Backdrop::at(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return kNothing;
  return cells_[static_cast<size_t>(row * columns_ + column)];
}

void Backdrop::set(int row, int column, BackdropCell cell) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) return;
  cells_[static_cast<size_t>(row * columns_ + column)] = std::move(cell);
}

bool Backdrop::plain_blank(int row, int column) const {
  const BackdropCell& cell = at(row, column);
  // Pen 0 is the "0" parameters, the terminal's own colours.
  return cell.kind == BackdropCell::Kind::kNarrow && cell.pen == 0 && cell.glyph == " ";
}

int Backdrop::rows_in_use(int rows, int columns) const {
  // Scans from the bottom up. An all-blank area gives 0, and an unknown cell counts as in use.
  for (int row = rows - 1; row >= 0; --row)
    for (int column = 0; column < columns; ++column)
      if (!plain_blank(row, column)) return row + 1;
  return 0;
}

uint16_t Backdrop::pen(std::string_view parameters) {
  const auto found = std::find(pens_.begin(), pens_.end(), parameters);
  // Pens are never removed, so a pen number stays valid for the backdrop's life.
  if (found != pens_.end()) return static_cast<uint16_t>(found - pens_.begin());
  pens_.emplace_back(parameters);
  return static_cast<uint16_t>(pens_.size() - 1);
}

void Backdrop::scroll_up(int top, int bottom, int lines, bool blank_in) {
  top = std::max(top, 0);
  bottom = std::min(bottom, rows_ - 1);
  if (top > bottom || lines <= 0) return;
  const auto row_start = [&](int row) { return cells_.begin() + static_cast<std::ptrdiff_t>(row * columns_); };
  const int moved = std::max(bottom - top + 1 - lines, 0);
  std::move(row_start(top + lines), row_start(top + lines + moved), row_start(top));
  const BackdropCell incoming = blank_in ? blank_backdrop_cell(kPlainBlank) : BackdropCell{};
  std::fill(row_start(top + moved), row_start(bottom + 1), incoming);
}

BackdropCell blank_backdrop_cell(uint16_t page) { return {BackdropCell::Kind::kNarrow, 0, page, " "}; }

}  // namespace kt
