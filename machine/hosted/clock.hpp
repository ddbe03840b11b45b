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

// The local time of day, to the hundredth (a leap second reads as :59).
TimeOfDay local_time_of_day();

}  // namespace kt
