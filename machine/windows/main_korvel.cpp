// korvel on the Windows console.
#include "machine/windows/windows_machine.hpp"
#include "menu/korvel.hpp"

int main() {
  kt::WindowsMachine machine;
  kt::run_korvel(machine);
}
