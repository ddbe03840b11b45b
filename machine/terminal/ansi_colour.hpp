// PC colour numbers and ANSI colour numbers: the PC has blue in bit 0 and red
// in bit 2, ANSI has red in bit 0 and blue in bit 2; green and brightness
// (bit 3) are the same. Swapping the two bits goes either way.
#pragma once

namespace kt {

constexpr int swap_red_blue(int colour) { return (colour & 0x0A) | ((colour & 1) << 2) | ((colour & 4) >> 2); }

}  // namespace kt
