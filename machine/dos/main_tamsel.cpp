// tamsel on MS-DOS: entered from the start-up stub. Its string space is
// sized for MS-DOS's command tail: the less memory tamsel keeps, the more
// the command it runs gets.
#include "machine/dos/dos_machine.hpp"
#include "delayexec/tamsel.hpp"

extern "C" [[noreturn]] void dos_main() {
  kt::DosMachine machine;
  uint8_t strings[kt::kTamselStringBytes];
  kt::run_tamsel(machine, strings, sizeof strings);
}
