// korvel on a POSIX terminal.
#include "machine/terminal/terminal_machine.hpp"
#include "menu/korvel.hpp"

int main(int argc, char** argv) {
  kt::TerminalMachine machine(argc, argv);
  kt::run_korvel(machine);
}
