// MENUPICK: the menu in its framed window and the highlight-bar loop.
#pragma once

#include "common/console.hpp"

namespace kt {

// Colour scheme 1: black on green with a green-on-black bar. Any other value:
// light grey on black with a black-on-light-grey bar.
inline constexpr Int kGreenScheme = 1;
inline constexpr Int kGreyScheme = 2;

// Draws selections[1..count], padded in place to one width of at least 4, in a
// single-line window with a shade shadow whose top border is on `base_row`;
// selection i is on row base_row + i from `column`. With `display_only` 0,
// Up and Down move the bar (wrapping at both ends), and the result is the
// bar's position after Enter or 0 after Esc. Any other `display_only` value
// draws without a bar, reads no key and returns 0.
Int menu_pick(Console& console, const Int& display_only, const Int& column, const Int& base_row, const Int& count,
              Text* selections, const Text& title, const Int& scheme);

}  // namespace kt
