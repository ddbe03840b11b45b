// Framed windows: WINDMAN, with ATTRFILL for attribute shadows and
// WAITRETRACE for the pauses of the opening animation.
#pragma once

#include "common/text.hpp"

namespace kt {

// WINDMAN: a window whose interior is rows top..bottom, columns left..right,
// with its frame (styles 1-5, any other value a frame of blanks), title,
// shadow and, when `explode_delay` is not 0, the opening animation. Fatal
// errors are reported in module WINDMAN.
void windman(Runtime& rt, const Int& top, const Int& left, const Int& bottom, const Int& right, const Int& style,
             const Int& foreground, const Int& background, const Int& explode_delay, const Int& shadow,
             const Int& title_foreground, const Text& title, const Int& page, const Int& direct);

// ATTRFILL: the attribute byte of every cell of the rectangle set to the low
// byte of `attribute`, with rows of a fixed 80 columns.
void attr_fill(Machine& machine, Int top, Int left, Int bottom, Int right, Int attribute, Int page, Int direct);

// WAITRETRACE: count + 1 groups of 25 retrace waits; none for a count of 0.
void wait_retrace(Machine& machine, Int count);

}  // namespace kt
