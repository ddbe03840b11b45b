// SETTICKS [/M] N: sets the BIOS tick count (0040:006Ch, 18.2 a second from
// midnight, from which DOS gives the time of day) to the decimal N and
// clears the midnight flag. With /M the count restarts at midnight from now
// on, as on a PC: SETTICKS stays resident with a hook on the timer.
#include "machine/dos/bios_data.hpp"
#include "machine/machine.hpp"
#include "tests/dos/programs/dos_helper.hpp"

extern "C" {
void midnight_handler();
extern uint32_t midnight_chain;
}

extern "C" [[noreturn]] void dos_main() {
  using namespace kt::dos;
  char word[32];
  TailWords words;
  bool midnight = false;
  uint32_t ticks = 0;
  while (words.next(word)) {
    if (word[0] == '/') {
      midnight = true;
    } else {
      ticks = parse_number(word, 10);
    }
  }
  disable_interrupts();
  far_poke16(kt::kBiosDataSeg, kBiosTicks, static_cast<uint16_t>(ticks));
  far_poke16(kt::kBiosDataSeg, kBiosTicks + 2, static_cast<uint16_t>(ticks >> 16));
  far_poke8(kt::kBiosDataSeg, kBiosMidnightFlag, 0);
  enable_interrupts();
  if (midnight) {
    hook_interrupt(kTimerTickVector, midnight_handler, midnight_chain);
    stay_resident();
  }
  end_program(0);
}
