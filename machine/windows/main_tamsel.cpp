// tamsel on the Windows console.
#include "machine/windows/windows_machine.hpp"
#include "delayexec/tamsel.hpp"

int main() {
  kt::WindowsMachine machine;
  kt::run_tamsel(machine);
}
