// MEMLEFT P: stays resident holding all the memory DOS gave it but what the
// next program takes when it asks for P paragraphs: a copy of this
// program's environment and P paragraphs, each behind a memory control
// block. (DOS gives a .COM the largest free block; PSP:0002h is the segment
// just past it.)
#include "tests/dos/programs/dos_helper.hpp"

extern "C" [[noreturn]] void dos_main() {
  using namespace kt::dos;
  constexpr uint16_t kPspMemoryTop = 0x02;
  constexpr uint16_t kPspEnvironment = 0x2C;
  constexpr uint16_t kBlockSize = 0x03;  // in a memory control block, the paragraph before its block
  constexpr uint32_t kControlBlocks = 2;
  char word[32];
  TailWords words;
  if (!words.next(word)) end_program(1);
  uint16_t environment = *at_offset<const uint16_t>(kPspEnvironment);
  uint32_t left = far_peek16(static_cast<uint16_t>(environment - 1), kBlockSize) + parse_number(word, 10) + kControlBlocks;
  uint32_t block = static_cast<uint32_t>(*at_offset<const uint16_t>(kPspMemoryTop) - code_segment());
  if (block <= left) end_program(1);
  Registers r{0x3100};  // stay resident with DX paragraphs
  r.dx = static_cast<uint16_t>(block - left);
  dos_call(r);
  __builtin_unreachable();
}
