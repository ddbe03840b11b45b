// korvel: the pop-up menu whose picked number is the exit status.
#pragma once

#include "machine/machine.hpp"

namespace kt {

// Runs the program on `machine` from its command tail; ends through the machine.
[[noreturn]] void run_korvel(Machine& machine);

}  // namespace kt
