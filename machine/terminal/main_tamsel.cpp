// tamsel on a POSIX terminal.
#include "machine/terminal/terminal_machine.hpp"
#include "delayexec/tamsel.hpp"

int main(int argc, char** argv) {
  kt::TerminalMachine machine(argc, argv);
  kt::run_tamsel(machine);
}
