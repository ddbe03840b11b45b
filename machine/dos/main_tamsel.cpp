// tamsel on MS-DOS: entered from the start-up stub.
#include "machine/dos/dos_machine.hpp"
#include "delayexec/tamsel.hpp"

extern "C" [[noreturn]] void dos_main() {
  kt::DosMachine machine;
  kt::run_tamsel(machine);
}
