// The PC's keyboard on the Windows console: key events from the console's
// input buffer (CONIN$, whatever standard input is), read the way the BIOS
// buffer was read. The program holds the events while it runs: they move
// from the console into a buffer of its own, where a key can be looked at
// without being taken, and events that cannot matter to anyone (key
// releases, focus and menu events, Shift and the other keys that type
// nothing, the mouse's moves and presses) are dropped, so the console's
// input is empty and waiting on it blocks until something new comes. The
// keys the program did not take go back into the console when it hands the
// console over (to a command, or at its end), in their order, for whoever
// reads it next. While a menu watches the mouse, its clicks and wheel steps
// are held too, in order with the keys: a key waits behind a click that
// came before it, so the program reads both as they came.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "machine/windows/console_mouse.hpp"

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
  // Mouse input on or off again. On, QuickEdit (which takes the clicks for
  // selecting text) is off too, where the console shows its state and so
  // lets it be put back; off, the clicks and steps not taken are dropped.
  void watch_mouse(bool watching);

  bool key_ready();
  // The first waiting key (scan code << 8 | character); key_ready() first.
  uint16_t take_key();
  // Keys that went down so far, a shift key included, taken or not.
  uint32_t key_presses();
  // The next click or wheel step, when it came before any waiting key; at a
  // cell of the screen buffer.
  std::optional<MouseAction> take_mouse();
  // Moves what the console has into the program's buffer; true when that
  // was anything new (a key, a press, a click or a wheel step).
  bool look();
  // Until the console has input or `max_ms` pass (kIdleForever: no limit),
  // without using the processor; look() first.
  void wait(uint32_t max_ms);
  // Another program has read the input: what is there now counts as seen.
  void rebase();

 private:
  // A console event kept for whoever reads the console next, or what the
  // mouse did.
  using Held = std::variant<INPUT_RECORD, MouseAction>;

  // The run's input mode, with the mouse when it is watched.
  void set_run_mode();
  // The index in held_ of the first PC key or mouse action, -1 if none.
  int first_wanted() const;
  // The PC key of that one, when it is a key and not the mouse's.
  std::optional<uint16_t> key_in_turn() const;

  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD saved_mode_ = 0;
  bool mode_saved_ = false;
  std::vector<Held> held_;  // moved out of the console, in order
  bool mouse_watched_ = false;
  ConsoleMouse mouse_;
  uint32_t presses_ = 0;
  bool counting_ = true;
};

}  // namespace kt
