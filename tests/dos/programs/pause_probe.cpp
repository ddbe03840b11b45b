// PAUSEPRB SECONDS [/F]: the console's pause on the dos machine, for the
// test suite. Pauses, then prints to standard output
//   TICKS <ticks the pause took> WRAPPED <1 when the BIOS count passed midnight>
//   KEY <waiting key, 0 for none> BREAK <DOS break checking during the run, 0 or 1>
// The waiting key is left in the buffer for the next program. With /F it
// then ends with a fatal error report ("Illegal function call").
#include "common/console.hpp"
#include "common/text_ops.hpp"
#include "machine/dos/bios_data.hpp"
#include "machine/dos/dos_machine.hpp"
#include "tests/dos/programs/dos_helper.hpp"

namespace {

using namespace kt;

uint32_t bios_ticks(Machine& machine) {
  return machine.peek16(kBiosDataSeg, dos::kBiosTicks) |
         static_cast<uint32_t>(machine.peek16(kBiosDataSeg, dos::kBiosTicks + 2)) << 16;
}

void print_field(Console& console, const char* name, uint32_t value) {
  char digits[12];
  dos::to_decimal(value, digits);
  Runtime& rt = console.runtime();
  console.print(join(rt, join(rt, Text(rt, name), Text(rt, digits)), Text(rt, " ")));
}

// The key waiting in the BIOS buffer, left there (INT 16h AH=01h), or 0.
uint16_t waiting_key() {
  dos::Registers r;
  r.ax = 0x0100;
  return dos::keyboard_call(r) ? r.ax : 0;
}

bool break_checking() {
  dos::Registers r;
  r.ax = 0x3300;
  dos::dos_call(r);
  return (r.dx & 0xFF) != 0;
}

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  DosMachine machine;
  uint8_t strings[512];
  Runtime rt(machine, strings, sizeof strings, "PAUSEPRB");
  Console console(rt);
  const Text tail = console.command_tail();
  int32_t seconds = round_to_int(rt, to_number(rt, tail));

  uint32_t raw_start = bios_ticks(machine);
  uint32_t start = machine.ticks();
  console.pause(seconds);
  uint32_t elapsed = machine.ticks() - start;
  bool wrapped = bios_ticks(machine) < raw_start;

  print_field(console, "TICKS ", elapsed);
  print_field(console, "WRAPPED ", wrapped ? 1 : 0);
  print_field(console, "KEY ", waiting_key());
  print_field(console, "BREAK ", break_checking() ? 1 : 0);
  console.print_line(Text());
  if (find(rt, tail, Text(rt, "/F")) != 0) rt.fail(Error::kIllegalFunctionCall);
  rt.end();
}
