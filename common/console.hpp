// The console and system services both programs share: the command tail,
// printing at the cursor with wrap and the scroll of rows 1-24, clearing,
// the cursor, the text colours, the keyboard poll, the clock text, the pause,
// running a command through the interpreter, and the end.
#pragma once

#include "common/text.hpp"

namespace kt {

// System timer ticks in `seconds` seconds, as a pause counts them: 18 a
// second plus a fifth of the seconds, rounded (10 seconds are 182 ticks).
uint32_t ticks_in_seconds(uint32_t seconds);

class Console {
 public:
  // Start-up state: the cursor where the BIOS has it (read when first
  // needed, so a program that places the cursor first never asks), hidden
  // from the first screen operation on, colour attribute 07h.
  explicit Console(Runtime& rt);

  Runtime& runtime() { return rt_; }

  // Leading blanks removed, a-z upper-cased, every other byte unchanged.
  Text command_tail();

  void print_line(const Text& text);
  void print(const Text& text);
  void clear_screen();
  // Row 1-25, column 1-80, visibility 0 (hidden) or 1 (shown).
  void place_cursor(Int row, Int column, Int visibility);
  // Foreground 0-31 (16 and up blink), background 0-15 (bit 3 ignored).
  void set_colours(Int foreground, Int background);
  uint8_t attribute() const { return attribute_; }

  // The next key code: empty when none is waiting, one byte, or 0 and a scan
  // code. From redirected input one byte, waiting; the end of input ends the
  // program with the current exit status.
  Text poll_key();
  // hh:mm:ss of the time of day, rounded to the nearest second.
  Text clock_text();
  // Until `seconds` have passed or a key went down (the key stays waiting).
  // 0, negative, or 131072 and more: only a key ends it.
  void pause(int32_t seconds);
  // The interpreter (COMSPEC, else \COMMAND.COM) with "/C", a blank and the command.
  void run_command(const Text& command);
  [[noreturn]] void end() { rt_.end(); }

 private:
  // The text at the cursor (or to a redirected standard output), and a new line when asked.
  void write(const Text& text, bool then_new_line);
  void put_char(uint8_t ch);
  void new_line();
  void sync_cursor();
  uint16_t video_segment();
  uint16_t cursor_shape_for_visibility();

  void read_cursor();

  Runtime& rt_;

  Int row_ = 0;     // 1-25; 0 until the BIOS cursor is first read
  Int column_ = 0;  // 1-80
  Int visible_ = 0;
  uint8_t attribute_ = 0x07;
};

}  // namespace kt
