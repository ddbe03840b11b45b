#include "menu/menu_pick.hpp"

#include "common/text_ops.hpp"
#include "menu/get_key.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace kt {
namespace {

constexpr Int kPage = 0;
constexpr Int kRetraceSynced = 0;  // every cell stored at the start of a retrace
constexpr Int kMinWidth = 4;
constexpr Int kSingleLine = 1;
constexpr Int kNoAnimation = 0;
constexpr Int kBlueShade = 1;  // shade characters in attribute 01h, left and below

bool is_name(const Text& name, const char* expected) {
  Int i = 0;
  for (; expected[i] != 0; ++i) {
    if (i == name.length() || name[i] != static_cast<uint8_t>(expected[i])) return false;
  }
  return i == name.length();
}

}  // namespace

Int menu_pick(Console& console, const Int& display_only, const Int& column, const Int& base_row, const Int& count,
              Text* selections, const Text& title, const Int& scheme) {
  Runtime& rt = console.runtime();
  Machine& machine = rt.machine();
  const Int foreground = scheme == kGreenScheme ? 0 : 7;
  const Int background = scheme == kGreenScheme ? 2 : 0;
  const Int normal = make_attr(foreground, background);
  const Int bar = make_attr(background, foreground);

  Int width = 0;
  for (Int i = 1; i <= count; ++i) {
    if (selections[i].length() > width) width = selections[i].length();
  }
  if (width < kMinWidth) width = kMinWidth;
  for (Int i = 1; i <= count; ++i) {
    Int missing = static_cast<Int>(width - selections[i].length());
    if (missing > 0) selections[i] = join(rt, selections[i], blanks(rt, missing));
  }

  // The interior is one column wider than the selections: its last column stays blank.
  const Int top = static_cast<Int>(base_row + 1);
  const Int bottom = static_cast<Int>(base_row + count);
  const Int right = static_cast<Int>(column + width);
  windman(rt, top, column, bottom, right, kSingleLine, foreground, background, kNoAnimation, kBlueShade, foreground,
          title, kPage, kRetraceSynced);
  console.set_colours(foreground, background);

  // Selection p at its row; a position outside 1..count (only possible in an
  // empty menu) has no line and writes nothing.
  auto draw = [&](Int p, Int attribute) {
    if (p >= 1 && p <= count) {
      vid_put(machine, selections[p], static_cast<Int>(base_row + p), column, attribute, kPage, kRetraceSynced);
    }
  };
  for (Int i = 1; i <= count; ++i) draw(i, normal);
  if (display_only != 0) return 0;

  Int p = 1;
  draw(p, bar);
  Text last;
  while (!is_name(last, "CR") && !is_name(last, "ESC")) {
    last = get_key(console);
    if (is_name(last, "DOWN")) {
      draw(p, normal);
      if (++p > count) p = 1;
      draw(p, bar);
    } else if (is_name(last, "UP")) {
      draw(p, normal);
      if (--p < 1) p = count;
      draw(p, bar);
    }
  }
  return is_name(last, "ESC") ? 0 : p;
}

}  // namespace kt
