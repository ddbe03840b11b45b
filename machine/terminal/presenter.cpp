#include "machine/terminal/presenter.hpp"

#include <algorithm>

namespace kt {
namespace {

constexpr int kColumns = EmulatedPc::kColumns;
constexpr int kRows = EmulatedPc::kRows;
// Rewriting more cells than this never beats a cursor move (at most 5 bytes
// along a row).
constexpr int kMaxRewrite = 4;

// The terminal keeps one saved cursor for us (DECSC, DECRC): where the shell
// left it, to give back on a stop.
constexpr char kSaveCursor[] = "\x1b" "7";
constexpr char kRestoreCursor[] = "\x1b" "8";
constexpr char kEnterAlternate[] = "\x1b[?1049h";  // saves the cursor too
constexpr char kLeaveAlternate[] = "\x1b[?1049l";  // the main screen as it was, cursor too
constexpr char kEraseDisplay[] = "\x1b[2J";
constexpr uint8_t kPlainAttribute = 0x07;

}  // namespace

Presenter::Presenter(EmulatedPc& pc)
    : pc_(pc), start_(kCells, kMarker), main_(kCells, kUnknown), alternate_(kCells, kUnknown) {}

void Presenter::start(TerminalSize size, const std::optional<ScreenContents>& contents) {
  size_ = {std::max(size.rows, 0), std::max(size.columns, 0)};
  writer_.set_width(size_.columns);
  writer_.forget();
  reported_ = contents && contents->size() >= static_cast<size_t>(kCells);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const int i = row * kColumns + column;
      start_[i] = reported_ ? (*contents)[i] : kMarker;
      const bool on_terminal = row < size_.rows && column < size_.columns;
      main_[i] = reported_ && on_terminal ? start_[i] : kUnknown;
    }
  fill_page_with_start();
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
  on_alternate_ = restore_intended_ = alternate_wanted_ = text_cursor_ = owns_main_screen_ = false;
  shell_cursor_saved_ = false;
  changes_.clear();
}

void Presenter::resize(TerminalSize size) {
  size_ = {std::max(size.rows, 0), std::max(size.columns, 0)};
  writer_.set_width(size_.columns);
  writer_.forget_position();
  forget_shown();
  // Where the program owns every cell, stray copies that a rewrap left are
  // cleared with the rest.
  if (on_alternate_) queue_clear(kPlainAttribute);
  else if (owns_main_screen_ && !drawing_on_alternate()) queue_clear(clear_attribute_);
}

void Presenter::note_scroll(int top, int bottom, int lines) {
  top = std::max(top, 0);
  bottom = std::min(bottom, kRows - 1);
  if (top > bottom) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  if (!changes_.empty()) {
    Change& last = changes_.back();
    if (last.kind == Change::Kind::kScroll && last.top == top && last.bottom == bottom) {
      last.lines = std::min(height, last.lines + lines);
      return;
    }
  }
  changes_.push_back({Change::Kind::kScroll, top, bottom, lines});
}

void Presenter::note_clear(uint8_t attribute) { queue_clear(attribute); }

void Presenter::make_room(int lines) {
  if (lines <= 0) return;
  changes_.push_back({Change::Kind::kMakeRoom, 0, 0, lines});
  // Rows that come in from below are blank on a terminal of 25 rows; on a
  // taller one they show what it had there, which nobody reported.
  const uint16_t incoming = reported_ && size_.rows <= kRows ? kBlank : kMarker;
  const uint16_t segment = pc_.mono() ? kMonoSeg : kColourSeg;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const int i = row * kColumns + column;
      const int from = row + lines;
      const bool inside = from < kRows;
      const uint16_t cell = inside ? pc_.cell(from, column) : incoming;
      start_[i] = inside ? start_[from * kColumns + column] : incoming;
      pc_.poke16(segment, static_cast<uint16_t>(2 * i), cell);
    }
}

void Presenter::restore_will_follow(bool alternate_screen_works) {
  restore_intended_ = true;
  if (reported_ || !alternate_screen_works || alternate_wanted_) return;
  alternate_wanted_ = true;
  // Changes not yet sent (a clear of the page that came first) happen on the
  // alternate screen too: the main screen is to come back as it was.
  changes_.insert(changes_.begin(), {Change::Kind::kEnterAlternate});
}

std::string Presenter::frame() {
  std::string out;
  if (!shell_cursor_saved_) {
    out += kSaveCursor;
    shell_cursor_saved_ = true;
  }
  apply_changes(out, false);
  const bool hidden = pc_.cursor_shape() & kCursorHidden;
  if (hidden) writer_.show_cursor(out, false);
  paint(out);
  if (!hidden) {
    place_cursor(out);
    writer_.show_cursor(out, true);
  }
  return out;
}

bool Presenter::draws_something() const {
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const uint16_t cell = pc_.cell(row, column);
      if (cell == start_[row * kColumns + column]) continue;
      const auto ch = static_cast<uint8_t>(cell);
      const bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
      if (!blank || (cell & 0x7000) != 0) return true;
    }
  return false;
}

std::string Presenter::hand_over() {
  std::string out;
  if (on_alternate_) {
    changes_.clear();  // they were for the alternate screen, which is left now
    leave_alternate(out);
  } else {
    apply_changes(out, true);
  }
  paint(out);
  place_cursor(out);
  writer_.hand_over(out);
  return out;
}

std::string Presenter::give_back_for_stop() { return step_aside(true); }

std::string Presenter::give_back_interrupted() { return step_aside(restore_intended_); }

void Presenter::drop_changes() {
  for (const Change& change : changes_) {
    if (on_alternate_ || change.kind == Change::Kind::kEnterAlternate) break;
    if (change.kind == Change::Kind::kClear) claim_main_screen(change.attribute);
  }
  changes_.clear();
}

std::string Presenter::step_aside(bool erase_own) {
  std::string out;
  // What the shell shows is the shell's from now on.
  drop_changes();
  if (on_alternate_) {
    leave_alternate(out);
  } else {
    if (erase_own && !text_cursor_) give_back(out, true);
    if (text_cursor_) {
      place_cursor(out);
    } else if (shell_cursor_saved_) {
      out += kRestoreCursor;
      writer_.forget_position();
    }
  }
  writer_.hand_over(out);
  forget_shown();
  return out;
}

void Presenter::forget_contents(const std::optional<ScreenContents>& contents) { start(size_, contents); }

std::string Presenter::retake() {
  drop_changes();
  forget_shown();
  on_alternate_ = false;
  writer_.forget();
  shell_cursor_saved_ = false;
  if (alternate_wanted_) changes_.push_back({Change::Kind::kEnterAlternate});
  else if (owns_main_screen_) queue_clear(clear_attribute_);
  return frame();
}

std::string Presenter::rescue_bytes() const {
  std::string out;
  if (on_alternate_) out += kLeaveAlternate;
  else if (shell_cursor_saved_ && !text_cursor_) out += kRestoreCursor;
  AnsiWriter().hand_over(out);
  return out;
}

int Presenter::visible_rows() const { return std::min(size_.rows, kRows); }

int Presenter::visible_columns() const { return std::min(size_.columns, kColumns); }

uint32_t Presenter::wanted(int row, int column) const {
  const int i = row * kColumns + column;
  const uint16_t cell = pc_.cell(row, column);
  if (cell != start_[i]) return cell;
  return known_start(i) ? start_[i] : kUnknown;
}

bool Presenter::drawing_on_alternate() const {
  return on_alternate_ || std::any_of(changes_.begin(), changes_.end(), [](const Change& change) {
           return change.kind == Change::Kind::kEnterAlternate;
         });
}

void Presenter::fill_page_with_start() {
  const uint16_t segment = pc_.mono() ? kMonoSeg : kColourSeg;
  for (int i = 0; i < kCells; ++i) pc_.poke16(segment, static_cast<uint16_t>(2 * i), start_[i]);
}

void Presenter::forget_shown() {
  std::fill(main_.begin(), main_.end(), kUnknown);
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
}

void Presenter::claim_main_screen(uint8_t attribute) {
  owns_main_screen_ = true;
  clear_attribute_ = attribute;
}

void Presenter::queue_clear(uint8_t attribute) {
  // What was queued for the same screen is wiped by the clear anyway.
  auto switched = std::find_if(changes_.rbegin(), changes_.rend(), [](const Change& change) {
    return change.kind == Change::Kind::kEnterAlternate;
  });
  changes_.erase(switched.base(), changes_.end());
  changes_.push_back({Change::Kind::kClear, 0, 0, 0, attribute});
}

void Presenter::apply_changes(std::string& out, bool main_only) {
  for (const Change& change : changes_) {
    if (change.kind == Change::Kind::kEnterAlternate) {
      if (main_only) break;
      if (!on_alternate_) enter_alternate(out);
      continue;
    }
    if (main_only && on_alternate_) break;
    switch (change.kind) {
      case Change::Kind::kScroll: scroll(out, change); break;
      case Change::Kind::kClear:
        if (!on_alternate_) claim_main_screen(change.attribute);
        clear(out, change.attribute);
        break;
      case Change::Kind::kMakeRoom: scroll_whole(out, change.lines); break;
      case Change::Kind::kEnterAlternate: break;
    }
  }
  changes_.clear();
}

// The terminal scrolls the rows with a scroll region, so what it showed there
// before the program started moves with the program's text. A region spans
// the terminal's whole width: on a terminal wider than 80 columns the cells
// right of column 80 move too. They are not the program's, but they belong to
// the same lines of the user's text, which stay whole that way; left and right
// margins would need a mode few terminals offer.
void Presenter::scroll(std::string& out, const Change& s) {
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

// The whole terminal, beyond 80 x 25 too: erased in the colours of the
// attribute, which most terminals give the blanks.
void Presenter::clear(std::string& out, uint8_t attribute) {
  writer_.colours(out, attribute);
  out += kEraseDisplay;
  Model& model = shown();
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const bool on_terminal = row < size_.rows && column < size_.columns;
      model[row * kColumns + column] = on_terminal ? static_cast<uint32_t>(' ' | attribute << 8) : kUnknown;
    }
}

// Line feeds on the terminal's last row scroll all of it, the rows below the
// 25th too.
void Presenter::scroll_whole(std::string& out, int lines) {
  if (size_.rows <= 0) return;
  writer_.move(out, size_.rows - 1, 0);
  out.append(static_cast<size_t>(lines), '\n');
  Model& model = shown();
  for (int row = 0; row < kRows; ++row) {
    const int from = row + lines;
    for (int column = 0; column < kColumns; ++column)
      model[row * kColumns + column] = from < kRows ? model[from * kColumns + column] : kUnknown;
  }
}

void Presenter::enter_alternate(std::string& out) {
  out += kEnterAlternate;
  on_alternate_ = true;
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
  writer_.forget_position();
  writer_.forget_colours();
}

void Presenter::leave_alternate(std::string& out) {
  out += kLeaveAlternate;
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
      const int i = row * kColumns + column;
      uint32_t want = wanted(row, column);
      if (want == kUnknown) {
        // Transparent: left alone, unless it shows what the program painted
        // there before it gave the cell back.
        if (model[i] == kUnknown || model[i] == kBlank) continue;
        want = kBlank;
      }
      if (model[i] == want) continue;
      const auto cell = static_cast<uint16_t>(want);
      reach(out, row, column, static_cast<uint8_t>(cell >> 8));
      put(out, row, column, cell);
    }
  }
}

void Presenter::give_back(std::string& out, bool erase) {
  const Model& model = shown();
  for (int row = 0; row < visible_rows(); ++row) {
    for (int column = 0; column < visible_columns(); ++column) {
      const int i = row * kColumns + column;
      uint32_t want = kUnknown;
      if (known_start(i)) want = start_[i];
      else if (erase && model[i] != kUnknown) want = kBlank;
      if (want == kUnknown || model[i] == want) continue;
      writer_.move(out, row, column);
      put(out, row, column, static_cast<uint16_t>(want));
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
