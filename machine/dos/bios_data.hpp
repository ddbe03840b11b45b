// Words and bytes of the BIOS data area (segment 40h) that the dos machine
// and its test programs read, beside those the core reads (machine.hpp).
#pragma once

#include <cstdint>

namespace kt::dos {

inline constexpr uint16_t kBiosBufferHead = 0x1A;     // the next key to be read from the buffer
inline constexpr uint16_t kBiosBufferTail = 0x1C;     // where the next key goes in the buffer
inline constexpr uint16_t kBiosTicks = 0x6C;          // timer ticks since midnight, 32 bits
inline constexpr uint16_t kBiosMidnightFlag = 0x70;   // set when the count restarts at midnight
inline constexpr uint16_t kBiosKeyboardType = 0x96;   // bit 4: an enhanced keyboard
inline constexpr uint32_t kTicksPerDay = 0x1800B0;    // the count at which midnight comes

}  // namespace kt::dos
