/*
 * Keeps page 0 of an emulated colour adapter in step with a console window. A read of the page
 * pulls the console's cells in once, writes mark cells dirty, and flush() sends only the dirty
 * cells, then the cursor and its shape. Printed text takes another path: PrintRun watches pokes,
 * scrolls and cursor moves, and a run that a cursor move completes, or a teletype byte, is printed
 * through ConsoleLines, with top_line_ following the print line. top_line_ and left_ tie page row
 * 0 and column 0 to the buffer, and read_, dirty_ and printed_ are reset whenever printing moves
 * the page. A clear is only recorded, and it makes room and places the page again at the next
 * write.
 */
#include "machine/windows/console_adapter.hpp"

#include <algorithm>

#include "machine/hosted/cp437.hpp"

namespace kt {
namespace {

// The colour adapter's usual cursor, two scan lines of an eight-line cell:
// shown on the console in the size the user had.
constexpr uint16_t kNormalShape = 0x0607;
// The cell height used to turn a scan-line span into the console's percentage cursor size, as in
// write_cursor().
constexpr int kScanLines = 8;
// Set by forget() so that the next write_cursor() finds the shape changed and sends it again,
// unless the program's shape is this very value.
constexpr uint16_t kUnknownShape = 0xFFFF;
// Printing goes on from row 24 at the lowest, as the rows 1-24 scroll.
constexpr int kLowestPrintRow = 23;
// The attribute handed to the line that a teletype line feed opens.
constexpr WORD kPlainAttribute = 0x07;

// A real-mode address, wrapped to 20 bits: B800:0010 gives 0xB8010, and FFFF:0010 gives 0x100000,
// which wraps to 0.
uint32_t linear(uint16_t segment, uint16_t offset) { return (static_cast<uint32_t>(segment) * 16 + offset) & 0xFFFFF; }

// The low byte is the CP437 character, and the high byte becomes the console attribute unchanged.
CHAR_INFO console_cell_of(uint16_t pc_cell) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(static_cast<uint8_t>(pc_cell)));
  cell.Attributes = static_cast<WORD>(pc_cell >> 8);
  return cell;
}

}  // namespace

// lines_ is built from output_, which works only because output_ is declared before lines_ and so
// is opened first.
ConsoleAdapter::ConsoleAdapter()
    : output_(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr)),
      lines_(output_) {
  if (!present()) return;
  // A handle that cannot report its cursor is treated as no console: it is closed, and present()
  // turns false.
  if (!GetConsoleCursorInfo(output_, &saved_cursor_)) {
    CloseHandle(output_);
    output_ = INVALID_HANDLE_VALUE;
    return;
  }
  // The page starts with the usual shape, hidden when the console's cursor was hidden; while that
  // shape is shown, the console keeps the user's own size from saved_cursor_.
  shown_shape_ = saved_cursor_.bVisible ? kNormalShape : kNormalShape | kCursorHidden;
  pc_.set_cursor_shape(shown_shape_);
}

ConsoleAdapter::~ConsoleAdapter() {
  if (present()) CloseHandle(output_);
}

// --- Where the page lies -------------------------------------------------------------

void ConsoleAdapter::place() {
  ConsoleLines::Geometry g;
  if (!placed_) place_on_window(g);
}

// placed_ is set before the geometry is asked for, so a console without one is not asked again
// until forget() clears it.
bool ConsoleAdapter::place_on_window(ConsoleLines::Geometry& g) {
  placed_ = true;
  lines_.bring_window_to_cursor();
  if (!lines_.geometry(g)) return false;
  top_line_ = lines_.line_of_row(g.window.Top);
  left_ = g.window.Left;
  found_cursor_ = g.cursor;
  return true;
}

// Example: the window spans buffer rows 10–30 and page row 0 lies at buffer row 5; first_row is 5,
// last_row is 25 clamped to 24, and rows is 20. A console that is absent or has no geometry gives
// an empty Shown, so nothing is read or written.
ConsoleAdapter::Shown ConsoleAdapter::shown() {
  place();
  Shown where;
  ConsoleLines::Geometry g;
  if (!present() || !lines_.geometry(g)) return where;
  where.top_row = lines_.row_of_line(top_line_);
  where.first_row = std::clamp(g.window.Top - where.top_row, 0, kRows);
  // The lower bound of -1 lets a window lying wholly above the page give rows 0 rather than a
  // negative count.
  const int last_row = std::clamp(g.window.Bottom - where.top_row, -1, kRows - 1);
  where.rows = std::max(last_row - where.first_row + 1, 0);
  where.columns = std::clamp(g.window.Right - left_ + 1, 0, kColumns);
  return where;
}

SMALL_RECT ConsoleAdapter::buffer_rect(const Shown& where) const {
  const SHORT top = static_cast<SHORT>(where.top_row + where.first_row);
  return SMALL_RECT{static_cast<SHORT>(left_), top, static_cast<SHORT>(left_ + where.columns - 1),
                    static_cast<SHORT>(top + where.rows - 1)};
}

// Example: with the window showing it, buffer column left_+3 on buffer row top_row+2 is page row
// 2, column 3.
std::optional<CursorPos> ConsoleAdapter::page_cell(int column, int row) {
  const Shown where = shown();
  const int page_row = row - where.top_row;
  const int page_column = column - left_;
  const bool on_window = page_row >= where.first_row && page_row < where.first_row + where.rows && page_column >= 0 &&
                         page_column < where.columns;
  if (!on_window) return std::nullopt;
  return CursorPos{static_cast<uint8_t>(page_row), static_cast<uint8_t>(page_column)};
}

// This is an overlap test of [at, at+bytes) against the page's 2*kCells bytes, so an access that
// straddles either end still counts.
bool ConsoleAdapter::on_page(uint16_t segment, uint16_t offset, int bytes) const {
  uint32_t at = linear(segment, offset);
  uint32_t page = pc_.visible_page_address();
  return at + static_cast<uint32_t>(bytes) > page && at < page + 2 * kCells;
}

// --- The cells -----------------------------------------------------------------------

void ConsoleAdapter::read_in() {
  // The cells are read once, until printing, a moved clear or forget() clears read_.
  if (read_ || !present()) return;
  read_ = true;
  const Shown where = shown();
  if (where.rows == 0 || where.columns == 0) return;
  std::vector<CHAR_INFO> cells(static_cast<size_t>(where.rows * where.columns));
  const COORD size{static_cast<SHORT>(where.columns), static_cast<SHORT>(where.rows)};
  SMALL_RECT rect = buffer_rect(where);
  if (!ReadConsoleOutputW(output_, cells.data(), size, COORD{0, 0}, &rect)) return;
  for (int row = 0; row < where.rows; ++row) {
    for (int column = 0; column < where.columns; ++column) {
      const CHAR_INFO& cell = cells[static_cast<size_t>(row * where.columns + column)];
      const int index = (where.first_row + row) * kColumns + column;
      found_[index] = cell;
      // found_pc_ keeps the PC's view of each cell read in, so console_cell() can tell when the
      // program has put that value back.
      found_pc_[index] = static_cast<uint16_t>(cp437_from_unicode(cell.Char.UnicodeChar) | (cell.Attributes & 0xFF) << 8);
      // A cell the program wrote before this read keeps its own value.
      if (!dirty_[index]) pc_.poke16(kColourSeg, static_cast<uint16_t>(2 * index), found_pc_[index]);
    }
  }
}

// The marking goes byte by byte, so a lone attribute byte at an odd offset marks the cell it
// belongs to.
void ConsoleAdapter::mark(uint16_t segment, uint16_t offset, int bytes) {
  if (!on_page(segment, offset, bytes)) return;
  const uint32_t page = pc_.visible_page_address();
  const uint32_t start = linear(segment, offset);
  for (uint32_t at = start; at < start + static_cast<uint32_t>(bytes); ++at) {
    if (at >= page && at < page + 2 * kCells) dirty_[(at - page) / 2] = true;
  }
}

void ConsoleAdapter::mark_rectangle(int top, int left, int bottom, int right) {
  for (int row = std::max(top, 0); row <= std::min(bottom, kRows - 1); ++row) {
    for (int column = std::max(left, 0); column <= std::min(right, kColumns - 1); ++column) {
      dirty_[static_cast<size_t>(row * kColumns + column)] = true;
    }
  }
}

// Only a read that touches the page reads the console, so a program that only writes never reads
// the console at all.
uint16_t ConsoleAdapter::peek16(uint16_t segment, uint16_t offset) {
  if (on_page(segment, offset, 2)) read_in();
  return pc_.peek16(segment, offset);
}

// PrintRun sees the cell before the page changes it. When that cell begins printing, what was
// written earlier goes out first, so it lies under the printed text.
void ConsoleAdapter::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  if (on_page(segment, offset, 2)) {
    const int index = static_cast<int>((linear(segment, offset) - pc_.visible_page_address()) / 2);
    const bool printing = run_.cell(index / kColumns, index % kColumns, value);
    if (printing && !run_written_) write_before_run();
  }
  pc_.poke16(segment, offset, value);
  mark(segment, offset, 2);
}

// A single byte is never printing, so it ends any run.
void ConsoleAdapter::poke8(uint16_t segment, uint16_t offset, uint8_t value) {
  if (on_page(segment, offset, 1)) run_.end();
  pc_.poke8(segment, offset, value);
  mark(segment, offset, 1);
}

void ConsoleAdapter::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  const bool whole_page = top <= 0 && left <= 0 && bottom >= kRows - 1 && right >= kColumns - 1;
  if (whole_page && (lines <= 0 || lines > bottom - top)) {
    run_.end();
    pc_.scroll_up(top, left, bottom, right, lines, attribute);
    clear_page(attribute);
    return;
  }
  if (run_.scroll(top, left, bottom, right, lines, attribute) && !run_written_) write_before_run();
  if (lines > 0 && lines <= bottom - top) read_in();  // rows move: what they hold must be known
  pc_.scroll_up(top, left, bottom, right, lines, attribute);
  mark_rectangle(top, left, bottom, right);
}

// --- Clearing ----------------------------------------------------------------------------

void ConsoleAdapter::clear_page(uint8_t attribute) {
  // Every cell is dirty, so the blank page covers the shown part at the next write.
  dirty_.set();
  pending_clear_ = attribute;
  printed_ = false;
}

// Without a restore to follow, room is asked for from the window's top down to the last used row
// (window top 100, last used row 110: 11 rows), and the page moves to the window's new top. A
// moved page makes the cells read in stale.
void ConsoleAdapter::resolve_clear() {
  if (!pending_clear_) return;
  const uint8_t attribute = *pending_clear_;
  pending_clear_.reset();
  place();
  ConsoleLines::Geometry g;
  if (!lines_.geometry(g)) return;
  if (!restore_follows_) {
    lines_.make_room(lines_.last_used_row() - g.window.Top + 1, attribute);
    lines_.geometry(g);
  }
  const int64_t top = lines_.line_of_row(g.window.Top);
  if (top != top_line_ || left_ != g.window.Left) read_ = false;
  top_line_ = top;
  left_ = g.window.Left;
}

// --- The screen as found, for ways out that cannot put it back themselves ----------------

void ConsoleAdapter::save_screen() {
  // Taken at most once, and only when the program will put the screen back itself.
  if (!restore_follows_ || saved_screen_.taken || !present()) return;
  saved_screen_.taken = true;
  read_in();
  const Shown where = shown();
  saved_screen_.rect = buffer_rect(where);
  // Only the shown rows and columns are copied, row by row, so the cells match the size of rect.
  for (int row = where.first_row; row < where.first_row + where.rows; ++row) {
    const auto first = found_.begin() + row * kColumns;
    saved_screen_.cells.insert(saved_screen_.cells.end(), first, first + where.columns);
  }
  saved_screen_.cursor = found_cursor_;
}

void ConsoleAdapter::put_screen_back() {
  if (!saved_screen_.taken || saved_screen_.cells.empty()) return;
  const SMALL_RECT& rect = saved_screen_.rect;
  SMALL_RECT written = rect;
  const COORD size{static_cast<SHORT>(rect.Right - rect.Left + 1), static_cast<SHORT>(rect.Bottom - rect.Top + 1)};
  WriteConsoleOutputW(output_, saved_screen_.cells.data(), size, COORD{0, 0}, &written);
  SetConsoleCursorPosition(output_, saved_screen_.cursor);
}

// --- Printing --------------------------------------------------------------------------------

void ConsoleAdapter::teletype(uint8_t ch) {
  // The cursor is taken before flush(), and pending cells go out before the byte, so the byte
  // prints over what the program drew.
  const CursorPos from = cursor();
  flush();
  begin_printing(from);
  switch (ch) {
    case '\r': lines_.carriage_return(); break;
    case '\n': lines_.line_feed(kPlainAttribute); break;
    case '\b': lines_.backspace(); break;
    // The bell prints nothing.
    case 7: break;
    default: {
      CHAR_INFO cell{};
      cell.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(ch));
      cell.Attributes = lines_.attribute_here();
      lines_.put(cell);
    }
  }
  lines_.end_print();
  // The program's cursor goes where the teletype left it, on the page.
  const int64_t line = lines_.print_line();
  if (line < top_line_) top_line_ = line;
  if (line > top_line_ + kRows - 1) top_line_ = line - (kRows - 1);
  // The print column can lie beyond the page's 80 columns in a wider window, so the page cursor is
  // clamped.
  const int column = std::clamp(lines_.print_column() - left_, 0, kColumns - 1);
  end_printing(CursorPos{static_cast<uint8_t>(line - top_line_), static_cast<uint8_t>(column)});
  run_.start(pc_.cursor());
  run_written_ = false;
}

void ConsoleAdapter::begin_printing(CursorPos from) {
  place();
  // Going on from ConsoleLines' own position keeps a column past the page, or a wrapped line, that
  // printed_at_ cannot hold.
  if (printed_ && from.row == printed_at_.row && from.column == printed_at_.column) {
    lines_.print_at(lines_.print_line(), lines_.print_column());
  } else {
    lines_.print_at(top_line_ + from.row, left_ + from.column);
  }
}

// Cell steps are put, and every other step is a line feed with that step's attribute. Then
// top_line_ is set so that the last print line is page row to.row.
void ConsoleAdapter::print(CursorPos from, const std::vector<PrintRun::Step>& steps, CursorPos to) {
  begin_printing(from);
  for (const PrintRun::Step& step : steps) {
    const CHAR_INFO cell = console_cell_of(step.cell);
    if (step.kind == PrintRun::Step::Kind::kCell) lines_.put(cell);
    else lines_.line_feed(cell.Attributes);
  }
  lines_.end_print();
  top_line_ = lines_.print_line() - to.row;
  end_printing(to);
}

void ConsoleAdapter::end_printing(CursorPos at) {
  pc_.set_cursor(at);
  printed_ = true;
  printed_at_ = at;
  read_ = false;  // the page has other lines now, and the console has the text
  // poke16 marked the run's cells dirty, yet the console already shows them as printed text.
  dirty_.reset();
  cursor_known_ = true;
  cursor_dirty_ = false;
}

// --- The cursor ------------------------------------------------------------------------

// Read when the program starts to print: the page is placed so that the
// cursor is on it, no lower than row 24, and printing goes on from there.
CursorPos ConsoleAdapter::cursor() {
  if (cursor_known_ || !present()) return pc_.cursor();
  cursor_known_ = true;
  flush();
  ConsoleLines::Geometry g;
  if (!place_on_window(g)) return pc_.cursor();
  // The page top is the window's top unless the cursor lies lower than row 24 of it: with window
  // top 0 and cursor row 40, top_row is 17 and the cursor is on page row 23.
  const int top_row = std::max<int>(g.window.Top, g.cursor.Y - kLowestPrintRow);
  top_line_ = lines_.line_of_row(top_row);
  read_ = false;
  const CursorPos at{static_cast<uint8_t>(g.cursor.Y - top_row),
                     static_cast<uint8_t>(std::clamp(g.cursor.X - left_, 0, kColumns - 1))};
  // Printing resumes at the console's real column, even when that lies beyond the page's width.
  lines_.print_at(lines_.line_of_row(g.cursor.Y), g.cursor.X);
  end_printing(at);
  run_.start(at);
  return at;
}

// run_.placed() gives nullopt for a plain move; an empty list moves only the page cursor; any
// other list is printed from the old cursor to pos.
void ConsoleAdapter::set_cursor(CursorPos pos) {
  const CursorPos from = pc_.cursor();
  const bool written_before = run_written_;
  run_written_ = false;
  if (std::optional<std::vector<PrintRun::Step>> printed = run_.placed(pos)) {
    if (printed->empty()) {
      pc_.set_cursor(pos);
      return;
    }
    if (!written_before) write_before_run();  // a run of a new line alone
    print(from, *printed, pos);
    return;
  }
  pc_.set_cursor(pos);
  // A plain move breaks the link to the print position, and the console's cursor is to follow at
  // the next flush.
  printed_ = false;
  cursor_known_ = true;
  cursor_dirty_ = true;
}

// --- Output --------------------------------------------------------------------------------

CHAR_INFO ConsoleAdapter::console_cell(int index) const {
  const uint16_t value = pc_.peek16(kColourSeg, static_cast<uint16_t>(2 * index));
  // A cell still holding the value read in gets back the console's own cell, so characters outside
  // CP437 and attribute bits above 0xFF survive.
  if (read_ && value == found_pc_[index]) return found_[index];
  return console_cell_of(value);
}

void ConsoleAdapter::write_run(const Shown& where, int row, int first, int last) {
  std::array<CHAR_INFO, kColumns> cells{};
  for (int column = first; column <= last; ++column) cells[column - first] = console_cell(row * kColumns + column);
  const SHORT buffer_row = static_cast<SHORT>(where.top_row + row);
  SMALL_RECT rect{static_cast<SHORT>(left_ + first), buffer_row, static_cast<SHORT>(left_ + last), buffer_row};
  WriteConsoleOutputW(output_, cells.data(), COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0}, &rect);
}

// Each stretch of dirty cells in a shown row is one write; dirty cells outside the shown part are
// dropped by the reset.
void ConsoleAdapter::write_cells() {
  if (dirty_.none()) return;
  const Shown where = shown();
  for (int row = where.first_row; row < where.first_row + where.rows; ++row) {
    int column = 0;
    while (column < where.columns) {
      if (!dirty_[static_cast<size_t>(row * kColumns + column)]) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < where.columns && dirty_[static_cast<size_t>(row * kColumns + column)]) ++column;
      write_run(where, row, first, column - 1);
    }
  }
  dirty_.reset();
}

void ConsoleAdapter::write_cursor() {
  if (cursor_dirty_) {
    cursor_dirty_ = false;
    ConsoleLines::Geometry g;
    if (lines_.geometry(g)) {
      // On the window: a cursor placed below a smaller window waits on its last row.
      const CursorPos pos = pc_.cursor();
      const int row = std::clamp<int>(lines_.row_of_line(top_line_ + pos.row), g.window.Top, g.window.Bottom);
      const int column = std::clamp<int>(left_ + pos.column, g.window.Left, g.window.Right);
      SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)});
    }
  }
  const uint16_t shape = pc_.cursor_shape();
  if (shape == shown_shape_) return;
  CONSOLE_CURSOR_INFO info = saved_cursor_;
  info.bVisible = (shape & kCursorHidden) == 0;
  if ((shape & ~kCursorHidden) != kNormalShape) {
    const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
    const int lines = end >= start ? end - start + 1 : kScanLines;
    info.dwSize = static_cast<DWORD>(std::clamp(lines * 100 / kScanLines, 1, 100));
  }
  SetConsoleCursorInfo(output_, &info);
  shown_shape_ = shape;
}

void ConsoleAdapter::flush() {
  if (!present()) return;
  // The cells go out before the cursor, whose row may depend on a clear that write_page()
  // resolves.
  write_page();
  write_cursor();
}

// What the program wrote before it began to print goes out first; the
// cursor need not, the printing moves it.
void ConsoleAdapter::write_before_run() {
  run_written_ = true;
  if (present()) write_page();
}

void ConsoleAdapter::write_page() {
  save_screen();
  resolve_clear();
  write_cells();
}

void ConsoleAdapter::hand_back_cursor() {
  if (present()) SetConsoleCursorInfo(output_, &saved_cursor_);
}

// The cached view of the console is dropped, while top_line_, left_ and the saved screen are kept;
// the next cursor() reads the console's cursor again.
void ConsoleAdapter::forget() {
  placed_ = false;
  read_ = false;
  dirty_.reset();
  run_.end();
  run_written_ = false;
  printed_ = false;
  cursor_known_ = false;
  cursor_dirty_ = false;
  shown_shape_ = kUnknownShape;
}

}  // namespace kt
