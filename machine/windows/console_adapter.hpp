// The PC's text adapter on the Windows console, whose cells hold the PC's
// own characters and colour attributes. Page 0 of an emulated colour adapter
// is the 80 x 25 cells at the top-left of the console's window; a larger
// window or buffer keeps the rest untouched. A cursor found below the page
// (in a taller window) is brought onto its last row by scrolling the
// console's lines up, as printing would, so printed lines follow the user's.
// What the console shows is read in when the program first reads the screen,
// so a menu pops up over it; the cells the program writes, and only those,
// go out at the next flush. A cell that gets back the value read in gets back
// the console's own cell, whatever character it held.
#pragma once

#include <windows.h>

#include <array>
#include <bitset>
#include <cstdint>

#include "machine/emulated/pc.hpp"
#include "machine/machine.hpp"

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
  // DOS's console output: the BIOS teletype at the cursor.
  void teletype(uint8_t ch);

  CursorPos cursor();
  void set_cursor(CursorPos pos);
  uint16_t cursor_shape() const { return pc_.cursor_shape(); }
  void set_cursor_shape(uint16_t shape);

  // Sends the cells written since the last flush, the cursor and its shape.
  void flush();
  // The cursor's shape and visibility as the user had them. Safe from
  // another thread while the caller keeps the main thread from flushing.
  void hand_back_cursor();
  // Another program has used the console: its window, cells and cursor are
  // read afresh when next needed.
  void forget();

 private:
  static constexpr int kRows = EmulatedPc::kRows;
  static constexpr int kColumns = EmulatedPc::kColumns;
  static constexpr int kCells = kRows * kColumns;

  // Where page 0 lies in the console's buffer, and how much of it fits.
  struct Region {
    COORD origin;
    int rows;
    int columns;
  };

  const Region& region();
  // Moves the console's lines up by `lines`, the cursor with them.
  void make_room(const CONSOLE_SCREEN_BUFFER_INFO& info, int lines);
  bool on_page(uint16_t segment, uint16_t offset, int bytes) const;
  void read_in();  // the console's cells, where the program has not written
  void mark(uint16_t segment, uint16_t offset, int bytes);
  void mark_rectangle(int top, int left, int bottom, int right);
  CHAR_INFO console_cell(int index) const;
  void write_run(int row, int first, int last);

  EmulatedPc pc_;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  CONSOLE_CURSOR_INFO saved_cursor_{};
  bool have_region_ = false;
  Region region_{};
  bool read_ = false;                      // the console's cells are in the page
  std::array<CHAR_INFO, kCells> found_{};  // the console's cells as read in
  std::array<uint16_t, kCells> found_pc_{};
  std::bitset<kCells> dirty_;
  bool cursor_known_ = false;
  bool cursor_dirty_ = false;
  uint16_t shown_shape_ = 0;  // the shape the console has
};

}  // namespace kt
