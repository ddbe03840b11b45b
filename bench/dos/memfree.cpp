// MEMFREE: prints the largest block of conventional memory that DOS could
// give now, in paragraphs of 16 bytes (INT 21h AH=48h asked for FFFFh of
// them refuses and names it), as "MEMFREE <paragraphs>".
#include "tests/dos/programs/dos_helper.hpp"

extern "C" [[noreturn]] void dos_main() {
  using namespace kt::dos;
  Registers r{0x4800};
  r.bx = 0xFFFF;
  dos_call(r);
  char digits[12];
  to_decimal(r.bx, digits);
  char line[24] = "MEMFREE ";
  int length = 8;
  for (const char* d = digits; *d; ++d) line[length++] = *d;
  line[length++] = '\r';
  line[length++] = '\n';
  line[length] = '$';
  r.ax = 0x0900;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(line));
  dos_call(r);
  end_program(0);
}
