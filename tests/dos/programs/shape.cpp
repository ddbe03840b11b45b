// SHAPE hhhh: sets the cursor's shape (INT 10h AH=01h): its start line in the
// high byte, its end line in the low byte, four hexadecimal digits.
#include "tests/dos/programs/dos_helper.hpp"

extern "C" [[noreturn]] void dos_main() {
  using namespace kt::dos;
  char word[32];
  TailWords words;
  if (!words.next(word)) end_program(1);
  Registers r{0x0100};
  r.cx = static_cast<uint16_t>(parse_number(word, 16));
  video_call(r);
  end_program(0);
}
