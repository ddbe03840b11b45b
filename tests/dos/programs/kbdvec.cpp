// KBDVEC: prints the keyboard interrupt's vector (INT 09h) as SSSS:OOOO, so
// that the suite sees a hook set and taken off again.
#include "tests/dos/programs/dos_helper.hpp"

extern "C" [[noreturn]] void dos_main() {
  using namespace kt::dos;
  static constexpr char kHex[] = "0123456789ABCDEF";
  const uint32_t vector = interrupt_vector(0x09);
  char text[] = "SSSS:OOOO\r\n$";
  for (int i = 0; i < 4; ++i) {
    text[i] = kHex[(vector >> (28 - 4 * i)) & 15];
    text[5 + i] = kHex[(vector >> (12 - 4 * i)) & 15];
  }
  Registers r{0x0900};
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text));
  dos_call(r);
  end_program(0);
}
