// Video cells and colour attributes: MAKEATTR and VIDPUT. Cells are written
// straight into the adapter's memory, found through the BIOS data words on
// every call; nothing is clipped or validated.
#pragma once

#include "common/text.hpp"

namespace kt {

// MAKEATTR, function form: foreground bits 0-3, background bits 4-7 (so a
// background of 8-15 sets bit 7), and bit 7 for a foreground of 16-31.
Int make_attr(Int foreground, Int background);
// MAKEATTR, reference form: the same attribute stored into `result`.
void make_attr(Int foreground, Int background, Int& result);

// VIDPUT: the characters of `text` as consecutive cells from (row, column)
// of `page`, in the low byte of `attribute`. A direct flag of 0 stores each
// cell at the start of a display retrace; any other value stores at once.
void vid_put(Machine& machine, const Text& text, Int row, Int column, Int attribute, Int page, Int direct);

}  // namespace kt
