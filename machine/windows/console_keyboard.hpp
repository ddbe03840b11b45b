// The PC's keyboard on the Windows console: key events from the console's
// input buffer (CONIN$, whatever standard input is), read the way the BIOS
// buffer was read. A key can be looked at without being taken; only the keys
// the program takes leave the buffer (with the events before them, and later
// their releases), so a key that merely ends a wait stays for whoever reads
// the console next.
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
  // The input mode as it was; safe to call again and from another thread.
  void hand_back();

  bool key_ready();
  // The first waiting key (scan code << 8 | character); key_ready() first.
  uint16_t take_key();
  // Keys that went down so far, a shift key included, taken or not.
  uint32_t key_presses();
  // Until the input changes or `max_ms` pass (kIdleForever: no limit),
  // without using the processor while the buffer is empty.
  void wait(uint32_t max_ms);
  // Another program has read the input: what is there now counts as seen.
  void rebase();

 private:
  // Peeks at the whole buffer into events_; drops the events at its head
  // that nobody reads (releases of taken keys, focus and menu events) and
  // counts new key presses.
  void look();
  bool disposable(const INPUT_RECORD& event);
  // The index in events_ of the first event that is a PC key, -1 if none.
  int first_key() const;

  HANDLE input_ = INVALID_HANDLE_VALUE;
  DWORD saved_mode_ = 0;
  bool mode_saved_ = false;
  std::vector<INPUT_RECORD> events_;
  size_t downs_queued_ = 0;  // key presses in the buffer at the last look
  uint32_t presses_ = 0;
  std::vector<uint16_t> awaiting_release_;  // virtual keys taken, not yet released
};

}  // namespace kt
