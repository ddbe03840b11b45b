// tamsel: waits for a time of day, showing the clock, then runs a command.
#pragma once

#include "machine/machine.hpp"

namespace kt {

// The string space for a command tail of at most 126 bytes, MS-DOS's longest:
// tamsel's texts then take at most about 640 bytes (the unit tests run every
// path with such tails).
inline constexpr uint16_t kTamselStringBytes = 1024;

// Runs the program on `machine` from its command tail; ends through the
// machine. Its texts are kept in a string space of kStringSpaceBytes, room
// for a command tail of any length a hosted machine hands on.
[[noreturn]] void run_tamsel(Machine& machine);

// The same with the string space given: `size` bytes at `strings`.
// kTamselStringBytes are enough for the longest command tail of MS-DOS.
[[noreturn]] void run_tamsel(Machine& machine, uint8_t* strings, uint16_t size);

}  // namespace kt
