// Accesses of video memory timed to the start of a display retrace, found on
// the status port (bit 0 set while the display is in retrace).
#pragma once

#include <cstdint>

#include "machine/machine.hpp"

namespace kt {

// Both waits let a retrace under way pass, then wait for the next one to
// begin, and return at its start with interrupts off. The masked form turns
// interrupts off before the first wait, the other only before the second.
void enter_retrace_masked(Machine& machine, uint16_t status);
void enter_retrace(Machine& machine, uint16_t status);

// `access` (one store or copy of a cell) right at the start of the next
// retrace; interrupts are on again afterwards.
template <typename Access>
void at_retrace_masked(Machine& machine, uint16_t status, Access access) {
  enter_retrace_masked(machine, status);
  access();
  machine.interrupts(true);
}

template <typename Access>
void at_retrace(Machine& machine, uint16_t status, Access access) {
  enter_retrace(machine, status);
  access();
  machine.interrupts(true);
}

}  // namespace kt
