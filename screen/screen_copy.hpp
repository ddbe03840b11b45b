// Saving and restoring one whole text page (2000 cells): SCRSAVE, SCRREST,
// VIDSAVE and VIDREST.
#pragma once

#include "common/text.hpp"

namespace kt {

// An array of 16-bit integers as a program holds it: elements lower..upper,
// or no storage at all (data == nullptr).
struct IntArray {
  Int* data = nullptr;
  Int lower = 1;
  Int upper = 0;
};

// The cells of the page into the array from its first element (SCRSAVE) and
// back (SCRREST). An array without storage fails with "Subscript out of
// range" in module SCRSAVE or SCRREST.
void scr_save(Runtime& rt, IntArray& buffer, const Int& page, const Int& direct);
void scr_rest(Runtime& rt, IntArray& buffer, const Int& page, const Int& direct);

// VIDSAVE and VIDREST: the copies on the buffer's address.
void vid_save(Machine& machine, Int* buffer, Int page, Int direct);
void vid_rest(Machine& machine, const Int* buffer, Int page, Int direct);

}  // namespace kt
