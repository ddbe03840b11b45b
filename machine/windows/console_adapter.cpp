#include "machine/windows/console_adapter.hpp"

#include <algorithm>

#include "machine/hosted/cp437.hpp"

namespace kt {
namespace {

// The colour adapter's usual cursor, two scan lines of an eight-line cell:
// shown on the console in the size the user had.
constexpr uint16_t kNormalShape = 0x0607;
constexpr int kScanLines = 8;
constexpr uint16_t kUnknownShape = 0xFFFF;

uint32_t linear(uint16_t segment, uint16_t offset) { return (static_cast<uint32_t>(segment) * 16 + offset) & 0xFFFFF; }

}  // namespace

ConsoleAdapter::ConsoleAdapter()
    : output_(CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr)) {
  if (!present()) return;
  if (!GetConsoleCursorInfo(output_, &saved_cursor_)) {
    CloseHandle(output_);
    output_ = INVALID_HANDLE_VALUE;
    return;
  }
  shown_shape_ = saved_cursor_.bVisible ? kNormalShape : kNormalShape | kCursorHidden;
  pc_.set_cursor_shape(shown_shape_);
}

ConsoleAdapter::~ConsoleAdapter() {
  if (present()) CloseHandle(output_);
}

// --- Where the page lies -------------------------------------------------------------

const ConsoleAdapter::Region& ConsoleAdapter::region() {
  if (have_region_) return region_;
  have_region_ = true;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(output_, &info)) {
    region_ = Region{};
    return region_;
  }
  region_.origin = COORD{info.srWindow.Left, info.srWindow.Top};
  region_.rows = std::clamp(info.dwSize.Y - info.srWindow.Top, 0, kRows);
  region_.columns = std::clamp(info.dwSize.X - info.srWindow.Left, 0, kColumns);
  return region_;
}

void ConsoleAdapter::make_room(const CONSOLE_SCREEN_BUFFER_INFO& info, int lines) {
  COORD cursor = info.dwCursorPosition;
  const SMALL_RECT moved{0, static_cast<SHORT>(lines), static_cast<SHORT>(info.dwSize.X - 1), cursor.Y};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = info.wAttributes;
  ScrollConsoleScreenBufferW(output_, &moved, nullptr, COORD{0, 0}, &blank);
  cursor.Y = static_cast<SHORT>(cursor.Y - lines);
  SetConsoleCursorPosition(output_, cursor);
  read_ = false;  // the page holds other lines now
}

bool ConsoleAdapter::on_page(uint16_t segment, uint16_t offset, int bytes) const {
  uint32_t at = linear(segment, offset);
  uint32_t page = pc_.visible_page_address();
  return at + static_cast<uint32_t>(bytes) > page && at < page + 2 * kCells;
}

// --- The cells -----------------------------------------------------------------------

void ConsoleAdapter::read_in() {
  if (read_ || !present()) return;
  read_ = true;
  const Region& where = region();
  if (where.rows == 0 || where.columns == 0) return;
  std::array<CHAR_INFO, kCells> cells{};
  COORD size{static_cast<SHORT>(where.columns), static_cast<SHORT>(where.rows)};
  SMALL_RECT rect{where.origin.X, where.origin.Y, static_cast<SHORT>(where.origin.X + where.columns - 1),
                  static_cast<SHORT>(where.origin.Y + where.rows - 1)};
  if (!ReadConsoleOutputW(output_, cells.data(), size, COORD{0, 0}, &rect)) return;
  for (int row = 0; row < where.rows; ++row) {
    for (int column = 0; column < where.columns; ++column) {
      const CHAR_INFO& cell = cells[static_cast<size_t>(row * where.columns + column)];
      const int index = row * kColumns + column;
      found_[index] = cell;
      found_pc_[index] = static_cast<uint16_t>(cp437_from_unicode(cell.Char.UnicodeChar) | (cell.Attributes & 0xFF) << 8);
      if (!dirty_[index]) pc_.poke16(kColourSeg, static_cast<uint16_t>(2 * index), found_pc_[index]);
    }
  }
}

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

uint16_t ConsoleAdapter::peek16(uint16_t segment, uint16_t offset) {
  if (on_page(segment, offset, 2)) read_in();
  return pc_.peek16(segment, offset);
}

void ConsoleAdapter::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  pc_.poke16(segment, offset, value);
  mark(segment, offset, 2);
}

void ConsoleAdapter::poke8(uint16_t segment, uint16_t offset, uint8_t value) {
  pc_.poke8(segment, offset, value);
  mark(segment, offset, 1);
}

void ConsoleAdapter::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  if (lines > 0 && lines <= bottom - top) read_in();  // rows move: what they hold must be known
  pc_.scroll_up(top, left, bottom, right, lines, attribute);
  mark_rectangle(top, left, bottom, right);
}

void ConsoleAdapter::teletype(uint8_t ch) {
  read_in();
  cursor();
  pc_.teletype(ch);
  dirty_.set();
  cursor_dirty_ = true;
}

// --- The cursor ------------------------------------------------------------------------

CursorPos ConsoleAdapter::cursor() {
  if (!cursor_known_ && present()) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const Region& where = region();
    if (GetConsoleScreenBufferInfo(output_, &info)) {
      const int below = info.dwCursorPosition.Y - (where.origin.Y + where.rows - 1);
      if (below > 0) {
        make_room(info, below);
        info.dwCursorPosition.Y = static_cast<SHORT>(info.dwCursorPosition.Y - below);
      }
      int row = std::clamp(info.dwCursorPosition.Y - where.origin.Y, 0, kRows - 1);
      int column = std::clamp(info.dwCursorPosition.X - where.origin.X, 0, kColumns - 1);
      pc_.set_cursor(CursorPos{static_cast<uint8_t>(row), static_cast<uint8_t>(column)});
    }
  }
  cursor_known_ = true;
  return pc_.cursor();
}

void ConsoleAdapter::set_cursor(CursorPos pos) {
  pc_.set_cursor(pos);
  cursor_known_ = true;
  cursor_dirty_ = true;
}

void ConsoleAdapter::set_cursor_shape(uint16_t shape) { pc_.set_cursor_shape(shape); }

// --- Output --------------------------------------------------------------------------------

CHAR_INFO ConsoleAdapter::console_cell(int index) const {
  const uint16_t value = pc_.peek16(kColourSeg, static_cast<uint16_t>(2 * index));
  if (read_ && value == found_pc_[index]) return found_[index];
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(static_cast<uint8_t>(value)));
  cell.Attributes = static_cast<WORD>(value >> 8);
  return cell;
}

void ConsoleAdapter::write_run(int row, int first, int last) {
  std::array<CHAR_INFO, kColumns> cells{};
  for (int column = first; column <= last; ++column) cells[column - first] = console_cell(row * kColumns + column);
  const COORD origin = region_.origin;
  SMALL_RECT rect{static_cast<SHORT>(origin.X + first), static_cast<SHORT>(origin.Y + row),
                  static_cast<SHORT>(origin.X + last), static_cast<SHORT>(origin.Y + row)};
  WriteConsoleOutputW(output_, cells.data(), COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0}, &rect);
}

void ConsoleAdapter::flush() {
  if (!present()) return;
  const Region& where = region();
  for (int row = 0; row < where.rows; ++row) {
    int column = 0;
    while (column < where.columns) {
      if (!dirty_[static_cast<size_t>(row * kColumns + column)]) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < where.columns && dirty_[static_cast<size_t>(row * kColumns + column)]) ++column;
      write_run(row, first, column - 1);
    }
  }
  dirty_.reset();

  if (cursor_dirty_ && where.rows > 0 && where.columns > 0) {
    const CursorPos pos = pc_.cursor();
    SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(where.origin.X + std::min<int>(pos.column, where.columns - 1)),
                                            static_cast<SHORT>(where.origin.Y + std::min<int>(pos.row, where.rows - 1))});
  }
  cursor_dirty_ = false;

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

void ConsoleAdapter::hand_back_cursor() {
  if (present()) SetConsoleCursorInfo(output_, &saved_cursor_);
}

void ConsoleAdapter::forget() {
  have_region_ = false;
  read_ = false;
  dirty_.reset();
  cursor_known_ = false;
  cursor_dirty_ = false;
  shown_shape_ = kUnknownShape;
}

}  // namespace kt
