// KEYS [/Wn] CODE...: puts keys into the BIOS keyboard buffer for the next
// program to read, each CODE four hexadecimal digits, scan code then
// character (1C0D is Enter, 5000 Down). At most 15 keys fit; a full buffer
// ends KEYS with status 1. With /Wn the keys arrive n timer ticks later,
// while the programs after KEYS run: KEYS stays resident with a hook on the
// timer, as a key pressed then would arrive.
#include "tests/dos/programs/dos_helper.hpp"

extern "C" {
void key_timer_handler();
extern uint32_t key_timer_chain;
extern uint16_t key_timer_ticks;
extern uint16_t key_timer_bytes;
extern uint16_t key_timer_keys[16];
}

namespace {

using namespace kt::dos;

constexpr int kMaxKeys = 16;

bool stuff(uint16_t key) {
  Registers r;
  r.ax = 0x0500;
  r.cx = key;
  keyboard_call(r);
  return (r.ax & 0xFF) == 0;
}

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  TailWords words;
  char word[32];
  uint16_t delay = 0;
  int count = 0;
  while (words.next(word) && count < kMaxKeys) {
    if (word[0] == '/') {
      delay = static_cast<uint16_t>(parse_number(word + 2, 10));
    } else {
      key_timer_keys[count++] = static_cast<uint16_t>(parse_number(word, 16));
    }
  }
  if (delay > 0) {
    key_timer_ticks = delay;
    key_timer_bytes = static_cast<uint16_t>(2 * count);
    hook_interrupt(kTimerTickVector, key_timer_handler, key_timer_chain);
    stay_resident();
  }
  for (int i = 0; i < count; ++i) {
    if (!stuff(key_timer_keys[i])) end_program(1);
  }
  end_program(0);
}
