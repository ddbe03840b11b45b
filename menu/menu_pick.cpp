#include "menu/menu_pick.hpp"

#include "common/text_ops.hpp"
#include "menu/menu_input.hpp"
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

// W: the longest selection's length, at least 4.
Int menu_width(const Text* selections, Int count) {
  Int width = 0;
  for (Int i = 1; i <= count; ++i) {
    if (selections[i].length() > width) width = selections[i].length();
  }
  return width < kMinWidth ? kMinWidth : width;
}

// Every selection blank-padded in place to `width`, so the bar is one width on every line.
void pad_selections(Runtime& rt, Text* selections, Int count, Int width) {
  for (Int i = 1; i <= count; ++i) {
    Int missing = static_cast<Int>(width - selections[i].length());
    if (missing > 0) selections[i] = join(rt, selections[i], blanks(rt, missing));
  }
}

// The selection lines: each written whole at its row, in one attribute.
struct SelectionLines {
  Machine& machine;
  const MenuLayout& layout;

  // Selection p; a position outside 1..count (only possible in an empty
  // menu) has no line and writes nothing.
  void draw(Int p, Int attribute) const {
    if (p < 1 || p > layout.count) return;
    vid_put(machine, layout.selections[p], static_cast<Int>(layout.base_row + p), layout.column, attribute, kPage,
            kRetraceSynced);
  }
};

// The highlight-bar loop: Up and Down move the bar, wrapping at both ends;
// Enter gives the bar's line, Esc 0. Each move rewrites the line the bar
// leaves and the line it enters, nothing else.
Int move_bar_until_picked(MenuInput& input, const SelectionLines& lines, Int normal, Int bar) {
  const Int count = lines.layout.count;
  Int p = input.first_line();
  lines.draw(p, bar);
  Text last;
  while (!is_name(last, "CR") && !is_name(last, "ESC")) {
    Int target = p;
    last = input.next(target);
    if (is_name(last, "DOWN")) {
      lines.draw(p, normal);
      if (++p > count) p = 1;
      lines.draw(p, bar);
    } else if (is_name(last, "UP")) {
      lines.draw(p, normal);
      if (--p < 1) p = count;
      lines.draw(p, bar);
    } else if (target != p) {
      lines.draw(p, normal);
      p = target;
      lines.draw(p, bar);
    }
  }
  return is_name(last, "ESC") ? 0 : p;
}

}  // namespace

Int menu_pick(Console& console, const Int& display_only, const Int& column, const Int& base_row, const Int& count,
              Text* selections, const Text& title, const Int& scheme, const MenuOptions& options) {
  Runtime& rt = console.runtime();
  const Int foreground = scheme == kGreenScheme ? 0 : 7;
  const Int background = scheme == kGreenScheme ? 2 : 0;
  const Int normal = make_attr(foreground, background);
  const Int bar = make_attr(background, foreground);

  const Int width = menu_width(selections, count);
  pad_selections(rt, selections, count, width);

  // The interior is one column wider than the selections: its last column stays blank.
  const Int top = static_cast<Int>(base_row + 1);
  const Int bottom = static_cast<Int>(base_row + count);
  const Int right = static_cast<Int>(column + width);
  windman(rt, top, column, bottom, right, kSingleLine, foreground, background, kNoAnimation, kBlueShade, foreground,
          title, kPage, kRetraceSynced);
  console.set_colours(foreground, background);

  const MenuLayout layout{selections, count, column, base_row, width};
  const SelectionLines lines{rt.machine(), layout};
  for (Int i = 1; i <= count; ++i) lines.draw(i, normal);
  if (display_only != 0) return 0;

  MenuInput input(console, options, layout);
  return move_bar_until_picked(input, lines, normal, bar);
}

}  // namespace kt
