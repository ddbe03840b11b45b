// The clocks of a hosted machine: a monotonic one for waits and the BIOS tick
// count, and the local time of day as MS-DOS reports it.
#pragma once

#include <cstdint>

#include "machine/machine.hpp"

namespace kt {

// Milliseconds of a clock that never jumps.
uint64_t monotonic_ms();

// System timer ticks (65536 / 1193182 s each, 18.2065 a second) in `ms`.
uint32_t bios_ticks(uint64_t ms);
// Milliseconds from `ms` until bios_ticks() reaches `ticks`; 0 when it has.
uint32_t ms_until_ticks(uint64_t ms, uint32_t ticks);

// The time a program's tick count goes by: milliseconds since its start,
// less the time it was stopped, and never less than it has shown before.
class ElapsedClock {
 public:
  explicit ElapsedClock(uint64_t start_ms) : start_ms_(start_ms) {}
  // The milliseconds at `now_ms`.
  uint64_t at(uint64_t now_ms);
  // `ms` up to `now_ms` were spent stopped: they do not count, as far as
  // they do not take back what the clock has already shown.
  void leave_out(uint64_t ms, uint64_t now_ms);

 private:
  uint64_t start_ms_;
  uint64_t shown_ms_ = 0;
};

// The local time of day, to the hundredth (a leap second reads as :59).
TimeOfDay local_time_of_day();

}  // namespace kt
