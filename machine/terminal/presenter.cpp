#include "machine/terminal/presenter.hpp"

#include <algorithm>
#include <cstring>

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
constexpr char kEraseToCursor[] = "\x1b[1J";  // from the top-left corner to the cursor
constexpr uint8_t kPlainAttribute = 0x07;

using BackdropKind = BackdropCell::Kind;

// The cell `i` of a page of adapter memory (character, then attribute).
uint16_t cell_of(const uint8_t* page, int i) { return static_cast<uint16_t>(page[2 * i] | page[2 * i + 1] << 8); }

}  // namespace

Presenter::Presenter(EmulatedPc& pc)
    : pc_(pc), start_(kCells, kMarker), page_(kCells, kMarker), main_(kCells, kUnknown), alternate_(kCells, kUnknown) {}

void Presenter::start(TerminalSize size, Backdrop backdrop, bool alternate_in_use) {
  size_ = {std::max(size.rows, 0), std::max(size.columns, 0)};
  writer_.set_width(size_.columns);
  writer_.forget();
  backdrop_ = std::move(backdrop);
  alternate_in_use_ = alternate_in_use;
  note_start_values();
  fill_with_start(pc_.memory() + pc_.visible_page_address(), 0);
  // The terminal shows the backdrop wherever it was read.
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const bool on_terminal = row < size_.rows && column < size_.columns;
      main_[row * kColumns + column] = on_terminal && backdrop_.known(row, column) ? kShowsBackdrop : kUnknown;
    }
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
  on_alternate_ = restore_intended_ = alternate_wanted_ = text_cursor_ = owns_main_screen_ = lines_kept_ = false;
  outside_painted_ = outside_erased_ = main_backdrop_moved_ = shell_cursor_saved_ = false;
  user_rows_ = backdrop_.empty() ? -1 : backdrop_.rows_in_use(size_.rows, size_.columns);
  program_rows_ = 0;
  shell_cursor_asked_ = false;
  changes_.clear();
}

void Presenter::move_backdrop(int top, int bottom, int lines, bool blank_in) {
  if (backdrop_.empty()) return;
  backdrop_.scroll_up(top, bottom, lines, blank_in);
  note_start_values();
  // The main screen does not scroll with the alternate one.
  if (drawing_on_alternate()) main_backdrop_moved_ = true;
}

void Presenter::resize(TerminalSize size) {
  const int grown = std::max(size.rows, 0) - size_.rows;
  size_ = {std::max(size.rows, 0), std::max(size.columns, 0)};
  writer_.set_width(size_.columns);
  writer_.forget_position();
  forget_shown();
  outside_painted_ = false;
  user_rows_ = -1;  // the lines have moved
  // Where the program owns every cell, stray copies that a rewrap left are
  // cleared with the rest.
  if (on_alternate_) {
    queue_clear(kPlainAttribute);
  } else if (owns_main_screen_ && !drawing_on_alternate()) {
    // A terminal that grows taller brings lines back from its scroll-back,
    // at the top: the clear sends as many back there first.
    if (grown > 0) {
      lines_kept_ = false;
      user_rows_ = grown;
      program_rows_ = 0;
    }
    queue_clear(clear_attribute_);
  }
}

void Presenter::note_scroll(int top, int bottom, int lines) {
  top = std::max(top, 0);
  bottom = std::min(bottom, kRows - 1);
  if (top > bottom) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;
  // What lies under the page has moved with it.
  move_backdrop(top, bottom, lines, false);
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

void Presenter::note_shell_cursor(int row, int column) {
  shell_cursor_asked_ = true;
  if (row >= 0 && user_rows_ < 0) user_rows_ = std::clamp(column > 0 ? row + 1 : row, 0, std::max(size_.rows, 0));
}

bool Presenter::retake_wants_shell_cursor() const {
  return owns_main_screen_ && !alternate_wanted_ && user_rows_ < 0 && keeps_lines();
}

bool Presenter::wants_shell_cursor() const {
  if (user_rows_ >= 0 || shell_cursor_asked_ || on_alternate_ || !keeps_lines()) return false;
  for (const Change& change : changes_) {
    if (change.kind == Change::Kind::kEnterAlternate) return false;
    if (change.kind == Change::Kind::kClear) return true;
  }
  return false;
}

void Presenter::make_room(int lines) {
  if (lines <= 0) return;
  changes_.push_back({Change::Kind::kMakeRoom, 0, 0, lines});
  // The whole terminal moves: rows come into the page from below it (what
  // a taller terminal had there), and blank lines in at the bottom.
  move_backdrop(0, backdrop_.rows() - 1, lines, true);
  uint8_t* page = pc_.memory() + pc_.visible_page_address();
  const int kept = std::max(kRows - lines, 0) * kColumns;
  std::memmove(page, page + 2 * (kCells - kept), 2 * static_cast<size_t>(kept));
  fill_with_start(page, kept);
}

void Presenter::restore_will_follow(bool alternate_screen_works) {
  restore_intended_ = true;
  if (!alternate_screen_works || alternate_in_use_ || alternate_wanted_) return;
  alternate_wanted_ = true;
  // Changes not yet sent (a clear of the page that came first) happen on the
  // alternate screen too: the main screen is to come back as it was.
  changes_.insert(changes_.begin(), {Change::Kind::kEnterAlternate});
}

std::string Presenter::frame() {
  read_page();
  std::string out;
  if (!shell_cursor_saved_) {
    out += kSaveCursor;
    shell_cursor_saved_ = true;
  }
  apply_changes(out, false);
  const bool hidden = pc_.cursor_shape() & kCursorHidden;
  if (hidden) writer_.show_cursor(out, false);
  paint(out);
  // A cursor that cannot be hidden waits where the program put it.
  if (!hidden || !writer_.caps().cursor_visibility) place_cursor(out);
  if (!hidden) writer_.show_cursor(out, true);
  return out;
}

bool Presenter::draws_something() const {
  const uint8_t* page = pc_.memory() + pc_.visible_page_address();
  for (int i = 0; i < kCells; ++i) {
    const uint16_t cell = cell_of(page, i);
    if (cell == start_[i]) continue;
    const auto ch = static_cast<uint8_t>(cell);
    const bool blank = ch == 0x00 || ch == 0x20 || ch == 0xFF;
    if (!blank || (cell & 0x7000) != 0) return true;
  }
  return false;
}

void Presenter::read_page() {
  const uint8_t* page = pc_.memory() + pc_.visible_page_address();
  for (int i = 0; i < kCells; ++i) page_[i] = cell_of(page, i);
}

std::string Presenter::hand_over() {
  read_page();
  std::string out;
  if (on_alternate_) {
    changes_.clear();  // they were for the alternate screen, which is left now
    leave_alternate(out);
  } else {
    apply_changes(out, true);
  }
  paint(out);
  // A screen given back whole gets back what a clear erased beyond the page too.
  if (restore_intended_ && page_at_start()) paint_outside(out, false);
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
  read_page();
  std::string out;
  // What the shell shows is the shell's from now on: its lines too, which
  // the next clear keeps.
  drop_changes();
  lines_kept_ = false;
  user_rows_ = -1;
  if (on_alternate_) {
    leave_alternate(out);
  } else {
    if (erase_own && !text_cursor_) {
      give_back(out, true);
      program_rows_ = 0;  // nothing of the program's is left on the screen
    }
    // Where the program printed, or cleared the whole screen, the shell's
    // old place means nothing now: the shell goes on at the program's cursor.
    if (text_cursor_ || owns_main_screen_) {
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

void Presenter::note_start_values() {
  if (backdrop_.empty()) {
    std::fill(start_.begin(), start_.end(), kMarker);
    return;
  }
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const BackdropCell& under = backdrop_.at(row, column);
      start_[row * kColumns + column] = under.kind == BackdropKind::kUnknown ? kMarker : under.page;
    }
}

uint32_t Presenter::target(int row, int column, bool with_program) const {
  const uint16_t cell = page_[row * kColumns + column];
  if (with_program && cell != start_[row * kColumns + column]) return cell;
  if (backdrop_.empty()) return kUnknown;
  switch (backdrop_.at(row, column).kind) {
    case BackdropKind::kUnknown: return kUnknown;
    case BackdropKind::kNarrow: return kShowsBackdrop;
    case BackdropKind::kWide: return shows_whole(row, column, with_program) ? kShowsBackdrop : kShowsBackdropBlank;
    case BackdropKind::kWideRight:
      return shows_whole(row, column - 1, with_program) ? kShowsBackdrop : kShowsBackdropBlank;
  }
  return kUnknown;
}

bool Presenter::shows_whole(int row, int column, bool with_program) const {
  if (column < 0 || column + 1 >= size_.columns || backdrop_.at(row, column).kind != BackdropKind::kWide) return false;
  if (!with_program) return true;
  return transparent(row, column) && (column + 1 >= kColumns || transparent(row, column + 1));
}

bool Presenter::page_at_start() const {
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      if (!transparent(row, column)) return false;
  return true;
}

bool Presenter::drawing_on_alternate() const {
  return on_alternate_ || std::any_of(changes_.begin(), changes_.end(), [](const Change& change) {
           return change.kind == Change::Kind::kEnterAlternate;
         });
}

void Presenter::fill_with_start(uint8_t* page, int from) const {
  for (int i = from; i < kCells; ++i) {
    page[2 * i] = static_cast<uint8_t>(start_[i]);
    page[2 * i + 1] = static_cast<uint8_t>(start_[i] >> 8);
  }
}

void Presenter::forget_shown() {
  std::fill(main_.begin(), main_.end(), kUnknown);
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
}

void Presenter::claim_main_screen(uint8_t attribute) {
  owns_main_screen_ = true;
  clear_attribute_ = attribute;
}

bool Presenter::keeps_lines() const { return !lines_kept_ && !alternate_in_use_ && !(restore_intended_ && reported()); }

int Presenter::rows_in_use() const {
  const int user = user_rows_ < 0 ? size_.rows : user_rows_;
  return std::min(std::max(user, program_rows_), size_.rows);
}

void Presenter::rows_scrolled_off(int bottom, int lines) {
  // Rows below the scrolled ones stay where they are.
  if (user_rows_ >= 0 && user_rows_ <= bottom + 1) user_rows_ = std::max(user_rows_ - lines, 0);
  if (program_rows_ <= bottom + 1) program_rows_ = std::max(program_rows_ - lines, 0);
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
    if (!on_alternate_ && s.top == 0) rows_scrolled_off(bottom, s.lines);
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
// attribute, which most terminals give the blanks. Terminals differ in what
// ED 2 does with what it erases on the main screen: some drop it, some push
// all of the screen into their scroll-back, blank rows and all. So the main
// screen's rows in use first scroll off the top with line feeds at the last
// row, as printing would, into every terminal's scroll-back; then ED 1 from
// the bottom-right corner erases the rest, which no terminal keeps.
void Presenter::clear(std::string& out, uint8_t attribute) {
  writer_.colours(out, attribute);
  if (on_alternate_ || size_.rows <= 0 || size_.columns <= 0) {
    out += kEraseDisplay;
  } else {
    const int lines = keeps_lines() ? rows_in_use() : 0;
    if (lines > 0) {
      feed_lines(out, lines);
      // What the shell showed below the rows in use moves up with them.
      move_backdrop(0, backdrop_.rows() - 1, lines, true);
    }
    writer_.move(out, size_.rows - 1, size_.columns - 1);
    out += kEraseToCursor;
    lines_kept_ = true;
    user_rows_ = program_rows_ = 0;
  }
  if (on_alternate_) outside_painted_ = false;
  else outside_erased_ = true;
  // A blank in the terminal's own colours is what a blank of the backdrop shows.
  const auto blank = static_cast<uint32_t>(' ' | attribute << 8);
  Model& model = shown();
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const bool on_terminal = row < size_.rows && column < size_.columns;
      const bool backdrop_blank = attribute == kPlainAttribute && backdrop_.plain_blank(row, column);
      model[row * kColumns + column] = !on_terminal ? kUnknown : backdrop_blank ? kShowsBackdrop : blank;
    }
}

void Presenter::feed_lines(std::string& out, int lines) {
  writer_.move(out, size_.rows - 1, 0);
  out.append(static_cast<size_t>(lines), '\n');
}

// Line feeds on the terminal's last row scroll all of it, the rows below the
// 25th too.
void Presenter::scroll_whole(std::string& out, int lines) {
  if (size_.rows <= 0) return;
  // The lines that come in are blanks in the terminal's own colours.
  writer_.colours(out, kPlainAttribute);
  feed_lines(out, lines);
  if (!on_alternate_) rows_scrolled_off(size_.rows - 1, lines);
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
  outside_painted_ = false;
  std::fill(alternate_.begin(), alternate_.end(), kUnknown);
  writer_.forget_position();
  writer_.forget_colours();
}

void Presenter::leave_alternate(std::string& out) {
  out += kLeaveAlternate;
  on_alternate_ = false;
  if (main_backdrop_moved_) {
    std::replace(main_.begin(), main_.end(), kShowsBackdrop, kUnknown);
    std::replace(main_.begin(), main_.end(), kShowsBackdropBlank, kUnknown);
    main_backdrop_moved_ = false;
  }
  writer_.forget_position();
  writer_.forget_colours();
}

void Presenter::paint(std::string& out) {
  for (int row = 0; row < visible_rows(); ++row) paint_row(out, row, true, true);
  if (on_alternate_) paint_outside(out, true);
}

void Presenter::give_back(std::string& out, bool erase) {
  for (int row = 0; row < visible_rows(); ++row) paint_row(out, row, false, erase);
  paint_outside(out, false);
}

// A wide character of the backdrop needs no care of its own here: as soon
// as one of its cells is the program's, the other one's target is a blank,
// so both are written whenever the terminal would change either.
void Presenter::paint_row(std::string& out, int row, bool with_program, bool erase) {
  Model& model = shown();
  for (int column = 0; column < visible_columns(); ++column) {
    const uint32_t now = model[row * kColumns + column];
    uint32_t want = target(row, column, with_program);
    // Transparent and unread: left alone, unless it shows what the program
    // painted there before it gave the cell back.
    if (want == kUnknown && erase && now != kUnknown) want = kBlank;
    if (want != kUnknown && now != want) write_cell(out, row, column, want);
  }
}

void Presenter::write_cell(std::string& out, int row, int column, uint32_t want) {
  if (want == kShowsBackdrop || want == kShowsBackdropBlank) {
    const bool blank = want == kShowsBackdropBlank;
    Model& model = shown();
    model[row * kColumns + column] = want;
    if (!blank && backdrop_.at(row, column).kind == BackdropKind::kWideRight) return;  // its left cell drew it
    writer_.move(out, row, column);
    put_backdrop(out, row, column, blank);
    if (!blank && backdrop_.at(row, column).kind == BackdropKind::kWide && column + 1 < kColumns)
      model[row * kColumns + column + 1] = kShowsBackdrop;
    return;
  }
  const auto cell = static_cast<uint16_t>(want);
  reach(out, row, column, static_cast<uint8_t>(cell >> 8));
  put(out, row, column, cell);
}

void Presenter::paint_outside(std::string& out, bool with_program) {
  const bool wanted = on_alternate_ ? !outside_painted_ : outside_erased_;
  if (!wanted || backdrop_.empty()) return;
  for (int row = 0; row < std::min(size_.rows, backdrop_.rows()); ++row) {
    for (int column = row < kRows ? kColumns : 0; column < std::min(size_.columns, backdrop_.columns()); ++column) {
      const BackdropKind kind = backdrop_.at(row, column).kind;
      if (kind == BackdropKind::kUnknown) continue;
      // A right cell is drawn with its left cell, unless that one cannot show whole.
      const bool left_on_page = row < kRows && column == kColumns;
      const bool left_whole = left_on_page ? target(row, column - 1, with_program) == kShowsBackdrop
                                           : backdrop_.at(row, column - 1).kind == BackdropKind::kWide;
      if (kind == BackdropKind::kWideRight && left_whole) continue;
      const bool blank = kind == BackdropKind::kWideRight || (kind == BackdropKind::kWide && column + 1 >= size_.columns);
      writer_.move(out, row, column);
      put_backdrop(out, row, column, blank);
    }
  }
  if (on_alternate_) outside_painted_ = true;
  else outside_erased_ = false;
}

void Presenter::put_backdrop(std::string& out, int row, int column, bool blank) {
  const BackdropCell& cell = backdrop_.at(row, column);
  const bool wide = !blank && cell.kind == BackdropKind::kWide;
  writer_.put_exact(out, backdrop_.pen_parameters(cell.pen), blank ? std::string(" ") : cell.glyph, wide ? 2 : 1,
                    static_cast<uint8_t>(blank ? ' ' : cell.page));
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
      const uint16_t cell = page_[i];
      rewritable = !transparent(row, c) && model[i] == cell;
      cost += writer_.colour_cost(colours, static_cast<uint8_t>(cell >> 8)) + writer_.glyph_cost(cell);
      colours = cell >> 8;
    }
    cost += writer_.colour_cost(colours, attribute);
    const int move_cost = writer_.move_cost(row, column) + writer_.colour_cost(writer_.attribute(), attribute);
    if (rewritable && cost < move_cost) {
      for (int c = from; c < column; ++c) put(out, row, c, page_[row * kColumns + c]);
      return;
    }
  }
  writer_.move(out, row, column);
}

void Presenter::put(std::string& out, int row, int column, uint16_t cell) {
  writer_.put(out, cell);
  shown()[row * kColumns + column] = cell;
  if (!on_alternate_) program_rows_ = std::max(program_rows_, row + 1);
}

void Presenter::place_cursor(std::string& out) {
  const int rows = visible_rows();
  const int columns = visible_columns();
  if (rows == 0 || columns == 0) return;
  const CursorPos at = pc_.cursor();
  writer_.move(out, std::min<int>(at.row, rows - 1), std::min<int>(at.column, columns - 1));
}

}  // namespace kt
