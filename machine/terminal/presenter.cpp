#include "machine/terminal/presenter.hpp"

#include <algorithm>

namespace kt {
namespace {

constexpr int kColumns = EmulatedPc::kColumns;
constexpr int kRows = EmulatedPc::kRows;
// Rewriting more cells than this never beats a cursor move (at most 5 bytes
// along a row).
constexpr int kMaxRewrite = 4;

}  // namespace

Presenter::Presenter(EmulatedPc& pc)
    : pc_(pc), start_(kCells, kMarker), main_(kCells, kUnknown), alternate_(kCells, kUnknown) {}

void Presenter::start(TerminalSize size, const std::optional<ScreenContents>& contents) {
  reported_ = contents && contents->size() >= static_cast<size_t>(kCells);
  for (int i = 0; i < kCells; ++i) {
    start_[i] = reported_ ? (*contents)[i] : kMarker;
    main_[i] = reported_ ? start_[i] : kUnknown;
  }
  fill_page_with_start();
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
  on_alternate_ = false;
  screen_read_ = false;
  scrolls_.clear();
  writer_.forget();
  resize(size);
}

void Presenter::resize(TerminalSize size) {
  size_ = {std::max(size.rows, 0), std::max(size.columns, 0)};
  writer_.set_width(size_.columns);
  writer_.forget_position();
  forget_outside(main_);
  forget_outside(alternate_);
}

void Presenter::note_scroll(int top, int bottom, int lines) {
  top = std::max(top, 0);
  bottom = std::min(bottom, kRows - 1);
  if (top > bottom) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  if (!scrolls_.empty() && scrolls_.back().top == top && scrolls_.back().bottom == bottom) {
    scrolls_.back().lines = std::min(height, scrolls_.back().lines + lines);
    return;
  }
  scrolls_.push_back({top, bottom, lines});
}

void Presenter::note_screen_read() { screen_read_ = true; }

std::string Presenter::frame() {
  std::string out;
  // Scrolls noted before the first frame after a read move the main screen:
  // what the user had there moves as it would have on the PC.
  apply_scrolls(out);
  if (screen_read_ && !on_alternate_ && writer_.caps().alternate_screen) enter_alternate(out);
  const bool hidden = pc_.cursor_shape() & kCursorHidden;
  if (hidden) writer_.show_cursor(out, false);
  paint(out);
  if (!hidden) {
    place_cursor(out);
    writer_.show_cursor(out, true);
  }
  return out;
}

std::string Presenter::release() {
  std::string out;
  if (on_alternate_) {
    scrolls_.clear();  // they moved the alternate screen, which is left now
    leave_alternate(out);
  }
  apply_scrolls(out);
  paint(out);
  place_cursor(out);
  writer_.hand_over(out);
  return out;
}

void Presenter::forget_contents() {
  reported_ = false;
  std::fill(start_.begin(), start_.end(), kMarker);
  fill_page_with_start();
  std::fill(main_.begin(), main_.end(), kUnknown);
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
  on_alternate_ = false;
  screen_read_ = false;
  scrolls_.clear();
  writer_.forget();
}

std::string Presenter::retake() {
  // While we were stopped the main screen was the shell's: keep what it
  // shows and paint only what the program changed.
  assume_main_shows_start();
  on_alternate_ = false;
  writer_.forget();
  return frame();
}

int Presenter::visible_rows() const { return std::min(size_.rows, kRows); }

int Presenter::visible_columns() const { return std::min(size_.columns, kColumns); }

uint32_t Presenter::wanted(int row, int column) const {
  const uint16_t cell = pc_.cell(row, column);
  const uint16_t start = start_[row * kColumns + column];
  if (cell != start) return cell;
  return reported_ ? start : kUnknown;
}

void Presenter::fill_page_with_start() {
  const uint16_t segment = pc_.mono() ? kMonoSeg : kColourSeg;
  for (int i = 0; i < kCells; ++i) pc_.poke16(segment, static_cast<uint16_t>(2 * i), start_[i]);
}

void Presenter::forget_outside(Model& model) const {
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      if (row >= size_.rows || column >= size_.columns) model[row * kColumns + column] = kUnknown;
}

void Presenter::assume_main_shows_start() {
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const int i = row * kColumns + column;
      main_[i] = pc_.cell(row, column) == start_[i] ? start_[i] : kUnknown;
    }
  forget_outside(main_);
}

void Presenter::apply_scrolls(std::string& out) {
  for (const Scroll& s : scrolls_) scroll(out, s);
  scrolls_.clear();
}

// The terminal scrolls the rows with a scroll region, so what it showed there
// before the program started moves with the program's text. A region spans
// the terminal's whole width: on a terminal wider than 80 columns the cells
// right of column 80 move too. They are not the program's, but they belong to
// the same lines of the user's text, which stay whole that way; left and right
// margins would need a mode few terminals offer.
void Presenter::scroll(std::string& out, const Scroll& s) {
  Model& model = shown();
  const int bottom = std::min(s.bottom, size_.rows - 1);  // the part on the terminal
  if (bottom > s.top && writer_.caps().scroll_region) {
    out += "\x1b[" + std::to_string(s.top + 1) + ';' + std::to_string(bottom + 1) + 'r';
    writer_.forget_position();  // setting the region homes the cursor
    // Line feeds at the region's bottom scroll it on every terminal.
    writer_.move(out, bottom, 0);
    out.append(static_cast<size_t>(std::min(s.lines, bottom - s.top + 1)), '\n');
    out += "\x1b[r";
    writer_.forget_position();
    // Rows that come from below the terminal's edge come in unknown, as
    // cells outside the terminal always are.
    for (int row = s.top; row <= s.bottom; ++row) {
      const int from = row + s.lines;
      for (int column = 0; column < kColumns; ++column)
        model[row * kColumns + column] = from <= s.bottom ? model[from * kColumns + column] : kUnknown;
    }
  } else {
    // A single row (or none) on the terminal, or no scroll region: repaint.
    for (int row = s.top; row <= s.bottom; ++row)
      std::fill_n(model.begin() + row * kColumns, kColumns, kUnknown);
  }
}

void Presenter::enter_alternate(std::string& out) {
  out += "\x1b[?1049h";
  on_alternate_ = true;
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
  writer_.forget_position();
  writer_.forget_colours();
}

void Presenter::leave_alternate(std::string& out) {
  out += "\x1b[?1049l";  // gives back the main screen as it was, cursor too
  on_alternate_ = false;
  writer_.forget_position();
  writer_.forget_colours();
}

void Presenter::paint(std::string& out) {
  const Model& model = shown();
  const int rows = visible_rows();
  const int columns = visible_columns();
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const uint32_t want = wanted(row, column);
      if (want == kUnknown || model[row * kColumns + column] == want) continue;
      const auto cell = static_cast<uint16_t>(want);
      reach(out, row, column, static_cast<uint8_t>(cell >> 8));
      put(out, row, column, cell);
    }
  }
}

void Presenter::reach(std::string& out, int row, int column, uint8_t attribute) {
  const int from = writer_.column();
  if (writer_.row() == row && from >= 0 && from < column && column - from <= kMaxRewrite) {
    // The cells in between may be rewritten only when the terminal shows
    // exactly what the program has there: never a transparent one.
    const Model& model = shown();
    int cost = 0;
    int colours = writer_.attribute();
    bool rewritable = true;
    for (int c = from; c < column && rewritable; ++c) {
      const int i = row * kColumns + c;
      const uint16_t cell = pc_.cell(row, c);
      rewritable = cell != start_[i] && model[i] == cell;
      cost += writer_.colour_cost(colours, static_cast<uint8_t>(cell >> 8)) + writer_.glyph_cost(cell);
      colours = cell >> 8;
    }
    cost += writer_.colour_cost(colours, attribute);
    const int move_cost = writer_.move_cost(row, column) + writer_.colour_cost(writer_.attribute(), attribute);
    if (rewritable && cost < move_cost) {
      for (int c = from; c < column; ++c) put(out, row, c, pc_.cell(row, c));
      return;
    }
  }
  writer_.move(out, row, column);
}

void Presenter::put(std::string& out, int row, int column, uint16_t cell) {
  writer_.put(out, cell);
  shown()[row * kColumns + column] = cell;
}

void Presenter::place_cursor(std::string& out) {
  const int rows = visible_rows();
  const int columns = visible_columns();
  if (rows == 0 || columns == 0) return;
  const CursorPos at = pc_.cursor();
  writer_.move(out, std::min<int>(at.row, rows - 1), std::min<int>(at.column, columns - 1));
}

}  // namespace kt
