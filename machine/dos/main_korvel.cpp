// korvel on MS-DOS: entered from the start-up stub.
#include "machine/dos/dos_machine.hpp"
#include "menu/korvel.hpp"

extern "C" [[noreturn]] void dos_main() {
  kt::DosMachineWithMouse machine;
  kt::run_korvel(machine);
}
