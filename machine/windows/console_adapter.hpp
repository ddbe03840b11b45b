// The PC's text adapter on the Windows console, whose cells hold the PC's
// own characters and colour attributes. Page 0 of an emulated colour adapter
// lies on the console's window: its top-left 80 x 25 cells, or as much of
// them as a smaller window shows; the rest of a larger window, and of the
// buffer, is left alone. What the console shows is read in when the program
// first reads the screen, so a menu pops up over it; the cells the program
// writes, and only those, go out at the next flush, and a cell that gets back
// the value read in gets back the console's own cell, whatever it held.
// Printing is not drawing: text that the program prints (a PrintRun tells
// it) goes to the console as a console program prints it, in lines that wrap
// at the window's edge and make room below, and the page follows it, so every
// printed line stays on the window or above it in the scroll-back, in windows
// of any size. A clear of the page first moves what the window shows up into
// the scroll-back, unless the program will put the screen back.
#pragma once

#include <windows.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "machine/emulated/pc.hpp"
#include "machine/machine.hpp"
#include "machine/windows/console_lines.hpp"
#include "machine/windows/print_run.hpp"

namespace kt {

class ConsoleAdapter {
 public:
  ConsoleAdapter();  // not shown when the process has no console
  ConsoleAdapter(const ConsoleAdapter&) = delete;
  ConsoleAdapter& operator=(const ConsoleAdapter&) = delete;
  ~ConsoleAdapter();

  bool present() const { return output_ != INVALID_HANDLE_VALUE; }

  uint16_t peek16(uint16_t segment, uint16_t offset);
  void poke16(uint16_t segment, uint16_t offset, uint16_t value);
  void poke8(uint16_t segment, uint16_t offset, uint8_t value);
  uint8_t in_port(uint16_t port) { return pc_.in_port(port); }
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute);
  // DOS's console output: the BIOS teletype at the cursor, printed.
  void teletype(uint8_t ch);

  CursorPos cursor();
  void set_cursor(CursorPos pos);
  uint16_t cursor_shape() const { return pc_.cursor_shape(); }
  void set_cursor_shape(uint16_t shape) { pc_.set_cursor_shape(shape); }

  // The program will put back the screen it saved (korvel's /R): a clear
  // blanks the page where it is, and the screen as found is kept for
  // put_screen_back().
  void restore_will_follow() { restore_follows_ = true; }
  // Sends the cells written since the last flush, the cursor and its shape.
  void flush();
  // The cursor's shape and visibility as the user had them.
  void hand_back_cursor();
  // For a program that ends before it puts back the screen it saved (Ctrl-C,
  // a crash): the cells and the cursor as it found them.
  void put_screen_back();
  // Another program has used the console: its window, cells and cursor are
  // read afresh when next needed.
  void forget();
  // The page's cell at a cell of the console's buffer, when the window shows
  // it there.
  std::optional<CursorPos> page_cell(int column, int row);
  // The cursor-hand-back and put_screen_back() are safe from another thread
  // while the caller keeps the main thread away from the console.

 private:
  static constexpr int kRows = EmulatedPc::kRows;
  static constexpr int kColumns = EmulatedPc::kColumns;
  static constexpr int kCells = kRows * kColumns;

  // The part of the page that the window shows, in page rows and columns.
  struct Shown {
    int first_row = 0;
    int rows = 0;
    int columns = 0;
    int top_row = 0;  // the buffer row of page row 0
  };
  struct SavedScreen {
    bool taken = false;
    SMALL_RECT rect{};
    std::vector<CHAR_INFO> cells;
    COORD cursor{};
  };

  // Page 0 placed at the window's top-left, if it has no place yet.
  void place();
  // Page 0 placed at the top-left of the window, brought to the cursor
  // first; `g` is the console's geometry then (false: it has none).
  bool place_on_window(ConsoleLines::Geometry& g);
  Shown shown();
  // The cells of the console's buffer that the shown part lies on.
  SMALL_RECT buffer_rect(const Shown& where) const;
  bool on_page(uint16_t segment, uint16_t offset, int bytes) const;
  void read_in();  // the console's cells, where the program has not written
  void mark(uint16_t segment, uint16_t offset, int bytes);
  void mark_rectangle(int top, int left, int bottom, int right);
  CHAR_INFO console_cell(int index) const;
  void write_run(const Shown& where, int row, int first, int last);
  void write_cells();
  void write_cursor();
  void write_before_run();
  // The cells written since the last flush, after the screen as found is
  // saved and a pending clear has made its room.
  void write_page();

  // A cleared page: what the window shows goes up into the scroll-back first
  // (not when the screen will be put back), and the page is the window's.
  void clear_page(uint8_t attribute);
  void resolve_clear();
  void save_screen();

  // Printing: from where the last printing ended when the program's cursor
  // is still there, else from the program's cursor `from`.
  void begin_printing(CursorPos from);
  void print(CursorPos from, const std::vector<PrintRun::Step>& steps, CursorPos to);
  // The page follows the printing: the program's cursor `at` is on the print line.
  void end_printing(CursorPos at);

  EmulatedPc pc_;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  ConsoleLines lines_;
  CONSOLE_CURSOR_INFO saved_cursor_{};

  bool placed_ = false;
  int64_t top_line_ = 0;  // the line (ConsoleLines) of page row 0
  int left_ = 0;          // the buffer column of page column 0
  COORD found_cursor_{};  // the console's cursor when the page was first placed

  bool read_ = false;                      // the console's cells are in the page
  std::array<CHAR_INFO, kCells> found_{};  // the console's cells as read in
  std::array<uint16_t, kCells> found_pc_{};
  std::bitset<kCells> dirty_;

  PrintRun run_;
  bool run_written_ = false;  // what came before the run's first step has gone out
  bool printed_ = false;      // the print position is where the program's cursor was left
  CursorPos printed_at_{};

  bool cursor_known_ = false;
  bool cursor_dirty_ = false;  // the console's cursor is to go to the program's
  uint16_t shown_shape_ = 0;   // the shape the console has

  std::optional<uint8_t> pending_clear_;  // the attribute of a clear not yet shown
  bool restore_follows_ = false;
  SavedScreen saved_screen_;
};

}  // namespace kt
