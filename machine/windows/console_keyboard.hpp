// The PC's keyboard on the Windows console: key events from the console's
// input buffer (CONIN$, whatever standard input is), read the way the BIOS
// buffer was read. The program holds the events while it runs: they move
// from the console into a buffer of its own, where a key can be looked at
// without being taken, and events that cannot matter to anyone (key
// releases, focus and menu events, the mouse, Shift and the other keys that
// type nothing) are dropped, so the console's input is empty and waiting on
// it blocks until something new comes. The keys the program did not take go
// back into the console when it hands the console over (to a command, or at
// its end), in their order, for whoever reads it next.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace kt {

class ConsoleKeyboard {
 public:
  ConsoleKeyboard();  // no keyboard when the process has no console
  ConsoleKeyboard(const ConsoleKeyboard&) = delete;
  ConsoleKeyboard& operator=(const ConsoleKeyboard&) = delete;
  ~ConsoleKeyboard();

  bool present() const { return input_ != INVALID_HANDLE_VALUE; }

  // The input mode of the run: key events only, Ctrl-C and Ctrl-Break as
  // signals, no line editing, echo or escape sequences.
  void take_over();
  // The keys not taken back into the console, and its input mode as it was;
  // safe to call again and from another thread.
  void hand_back();

  bool key_ready();
  // The first waiting key (scan code << 8 | character); key_ready() first.
  uint16_t take_key();
  // Keys that went down so far, a shift key included, taken or not.
  uint32_t key_presses();
  // Moves what the console has into the program's buffer; true when that
  // was anything new (a key, or a press).
  bool look();
  // Until the console has input or `max_ms` pass (kIdleForever: no limit),
  // without using the processor; look() first.
  void wait(uint32_t max_ms);
  // Another program has read the input: what is there now counts as seen.
  void rebase();

 private:
  // The index in held_ of the first event that is a PC key, -1 if none.
  int first_key() const;

  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD saved_mode_ = 0;
  bool mode_saved_ = false;
  std::vector<INPUT_RECORD> held_;  // moved out of the console, in order
  uint32_t presses_ = 0;
  bool counting_ = true;
};

}  // namespace kt
