#include "screen/retrace.hpp"

#include "screen/window.hpp"

namespace kt {
namespace {

bool in_retrace(Machine& machine, uint16_t status) { return (machine.in_port(status) & 1) != 0; }

void await_retrace_start(Machine& machine, uint16_t status) {
  while (!in_retrace(machine, status)) {
  }
}

void let_retrace_pass(Machine& machine, uint16_t status) {
  while (in_retrace(machine, status)) {
  }
}

}  // namespace

void enter_retrace_masked(Machine& machine, uint16_t status) {
  machine.interrupts(false);
  let_retrace_pass(machine, status);
  await_retrace_start(machine, status);
}

void enter_retrace(Machine& machine, uint16_t status) {
  let_retrace_pass(machine, status);
  machine.interrupts(false);
  await_retrace_start(machine, status);
}

// Groups of 25 waits; the machine performs them (real hardware loops on the
// status port, emulated adapters pause for as long).
void wait_retrace(Machine& machine, Int count) {
  if (count == 0) return;
  uint16_t groups = static_cast<uint16_t>(count + 1);
  machine.wait_retraces(25u * groups);
}

}  // namespace kt
