// Loading and running a program (INT 21h AX=4B00h) and waiting for it.
#pragma once

#include <cstdint>

namespace kt::dos {

// The longest command tail DOS passes: 127 bytes in the PSP, less the length
// byte and the closing carriage return.
inline constexpr int kMaxTail = 126;

// The EXEC parameter block: the environment's segment (0: a copy of the
// caller's), then far pointers to the command tail and the two FCBs.
struct ExecBlock {
  uint16_t environment;
  uint16_t tail_offset, tail_segment;
  uint16_t fcb1_offset, fcb1_segment;
  uint16_t fcb2_offset, fcb2_segment;
};

// Runs `program` (NUL-terminated) and returns 0, or the DOS error code when it
// could not be started. DOS 2.x keeps no register across the call, so the
// stack and the segments are restored from the code segment afterwards.
extern "C" int dos_exec(const char* program, const ExecBlock* block);

}  // namespace kt::dos
