// BREAK [ON|OFF]: DOS's own BREAK command, which DOSBox lacks: sets DOS
// break checking, or prints "BREAK is on" or "BREAK is off".
#include "tests/dos/programs/dos_helper.hpp"

extern "C" [[noreturn]] void dos_main() {
  using namespace kt::dos;
  char word[32];
  TailWords words;
  Registers r;
  if (words.next(word)) {
    r.ax = 0x3301;
    r.dx = (word[1] | 0x20) == 'n' ? 1 : 0;
    dos_call(r);
    end_program(0);
  }
  r.ax = 0x3300;
  dos_call(r);
  static constexpr char kOn[] = "BREAK is on\r\n$";
  static constexpr char kOff[] = "BREAK is off\r\n$";
  r.ax = 0x0900;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>((r.dx & 0xFF) ? kOn : kOff));
  dos_call(r);
  end_program(0);
}
