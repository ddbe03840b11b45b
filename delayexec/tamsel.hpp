// tamsel: waits for a time of day, showing the clock, then runs a command.
#pragma once

#include "machine/machine.hpp"

namespace kt {

// Runs the program on `machine` from its command tail; ends through the machine.
[[noreturn]] void run_tamsel(Machine& machine);

}  // namespace kt
