// Code page 437 on a terminal whose locale is not UTF-8: box drawing and the
// shades from the terminal's line-drawing set (DEC special graphics) where it
// offers them, everything else as the nearest ASCII character.
#pragma once

#include <cstdint>

namespace kt {

// The DEC special graphics character that draws a CP437 box-drawing, shade
// or block character (double lines as single ones); 0 for any other byte.
char dec_graphics_of(uint8_t cp437);

// The nearest ASCII character: + - | for frames, # for shades and blocks,
// letters without their accents; '?' where nothing comes near.
char ascii_of(uint8_t cp437);

}  // namespace kt
