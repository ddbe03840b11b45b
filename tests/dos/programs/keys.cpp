// KEYS [/Wn [/Pm]] CODE...: puts keys into the BIOS keyboard buffer for the
// next program to read, each CODE four hexadecimal digits, scan code then
// character (1C0D is Enter, 5000 Down). At most 15 keys fit; a full buffer
// ends KEYS with status 1. With /Wn the keys arrive n timer ticks later,
// while the programs after KEYS run: KEYS stays resident with a hook on the
// timer, as a key pressed then would arrive. With /Pm as well, the 1 key is
// pressed at the keyboard controller m times, every n ticks, as typed keys
// arrive: through the keyboard's interrupt, whether or not the BIOS buffer
// has room for them (DOSBox only). KEYS /F stops the presses of the last
// KEYS /W, if it is the timer's last hook, and empties the BIOS buffer.
#include "tests/dos/programs/dos_helper.hpp"

extern "C" {
void key_timer_handler();
extern uint32_t key_timer_chain;
extern uint16_t key_timer_ticks;
extern uint16_t key_timer_period;
extern uint16_t key_timer_presses;
extern uint16_t key_timer_bytes;
extern uint16_t key_timer_keys[16];
}

namespace {

using namespace kt::dos;

constexpr int kMaxKeys = 16;

// A KEYS /W resident is this very program: its handler's code and data lie
// at the same offsets of the segment that the timer's vector names.
void stop_resident_presses() {
  const uint32_t vector = interrupt_vector(kTimerTickVector);
  const uint16_t segment = static_cast<uint16_t>(vector >> 16);
  const auto* handler = reinterpret_cast<const uint8_t*>(key_timer_handler);
  if (static_cast<uint16_t>(vector) != static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler))) return;
  constexpr uint16_t kSignature = 16;  // bytes of the handler's code compared
  for (uint16_t i = 0; i < kSignature; ++i) {
    if (far_peek8(segment, static_cast<uint16_t>(vector + i)) != handler[i]) return;
  }
  far_poke16(segment, static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&key_timer_ticks)), 0);
}

void empty_buffer() {
  for (;;) {
    Registers r{0x0100};  // ZF clear: a key waits
    if (!keyboard_call(r)) return;
    r.ax = 0x0000;
    keyboard_call(r);
  }
}

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  TailWords words;
  char word[32];
  uint16_t delay = 0;
  uint16_t presses = 0;
  int count = 0;
  while (words.next(word) && count < kMaxKeys) {
    if (word[0] != '/') {
      key_timer_keys[count++] = static_cast<uint16_t>(parse_number(word, 16));
    } else if ((word[1] | 0x20) == 'f') {
      stop_resident_presses();
      empty_buffer();
      end_program(0);
    } else if ((word[1] | 0x20) == 'p') {
      presses = static_cast<uint16_t>(parse_number(word + 2, 10));
    } else {
      delay = static_cast<uint16_t>(parse_number(word + 2, 10));
    }
  }
  if (delay > 0) {
    key_timer_ticks = delay;
    key_timer_period = delay;
    key_timer_presses = presses;
    key_timer_bytes = static_cast<uint16_t>(2 * count);
    hook_interrupt(kTimerTickVector, key_timer_handler, key_timer_chain);
    stay_resident();
  }
  for (int i = 0; i < count; ++i) {
    if (!stuff_key(key_timer_keys[i])) end_program(1);
  }
  end_program(0);
}
