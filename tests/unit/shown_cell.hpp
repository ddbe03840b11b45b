// How a colour terminal with UTF-8 shows an adapter cell, as the presenter
// maps it: for comparing a VtGrid's cells with the adapter's.
#pragma once

#include <cstdint>

#include "machine/hosted/cp437.hpp"
#include "tests/unit/vt_grid.hpp"

namespace kt::test {

// SGR codes of the PC's colours, written out: PC blue is ANSI 4, PC red ANSI 1.
inline constexpr int kForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
inline constexpr int kBackground[8] = {40, 44, 42, 46, 41, 45, 43, 47};

// A cell as a colour terminal shows it: 07h, the PC's normal text, in the
// terminal's default colours (SGR 39 and 49).
inline VtCell shown_as(uint16_t cell) {
  const int attribute = cell >> 8;
  const bool normal = (attribute & 0x7F) == 0x07;
  return {cp437_to_unicode(static_cast<uint8_t>(cell)), normal ? 39 : kForeground[attribute & 15],
          normal ? 49 : kBackground[(attribute >> 4) & 7], (attribute & 0x80) != 0};
}

// Whether two cells look the same: a blank shows only its background (no
// foreground, nothing that blinks).
inline bool looks_alike(const VtCell& a, const VtCell& b) { return a.ch == U' ' && b.ch == U' ' ? a.bg == b.bg : a == b; }

}  // namespace kt::test
