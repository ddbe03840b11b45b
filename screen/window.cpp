#include "screen/window.hpp"

#include "common/text_ops.hpp"
#include "screen/video.hpp"

namespace kt {
namespace {

// The characters of a frame, corners and sides.
struct FrameChars {
  uint8_t top_left, top, top_right, left, right, bottom_left, bottom, bottom_right;
};

// Styles 1 to 5: single, double, single across with double sides, double
// across with single sides, and solid half blocks.
constexpr FrameChars kFrameStyles[5] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},
    {0xDC, 0xDC, 0xDC, 0xDD, 0xDE, 0xDF, 0xDF, 0xDF},
};
// Every other style value: a frame of blanks of the same size.
constexpr FrameChars kBlankFrame = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

constexpr uint8_t kShade = 0xB0;
constexpr uint8_t kBlackOnBlack = 0x00;
constexpr uint8_t kDarkGreyOnBlack = 0x08;

const FrameChars& frame_chars(Int style) { return style >= 1 && style <= 5 ? kFrameStyles[style - 1] : kBlankFrame; }

// What every drawing of one window shares.
struct Look {
  const FrameChars& chars;
  Int frame_attr;
  Int title_foreground;
  Int background;
  Int shadow;
  const Text& title;
  Int page;
  Int direct;
};

// `first`, `width` times `fill`, `last`. A negative width is an illegal
// function call of the text operations.
Text frame_line(Runtime& rt, uint8_t first, uint8_t fill, uint8_t last, Int width) {
  Text middle = repeated(rt, width, character(rt, fill));
  return join(rt, join(rt, character(rt, first), middle), character(rt, last));
}

void put(Runtime& rt, const Look& look, const Text& text, Int row, Int column, Int attribute) {
  vid_put(rt.machine(), text, row, column, attribute, look.page, look.direct);
}

// Shade characters for a positive shadow, attributes alone for a negative
// one; bottom left, or bottom right for -3 and below.
void draw_shadow(Runtime& rt, const Look& look, Int top, Int left, Int bottom, Int right) {
  Machine& machine = rt.machine();
  if (look.shadow < 0) {
    Int attribute = look.shadow == -1 ? kBlackOnBlack : kDarkGreyOnBlack;
    if (look.shadow < -2) {
      attr_fill(machine, top, right + 2, bottom + 1, right + 3, attribute, look.page, look.direct);
      attr_fill(machine, bottom + 2, left + 1, bottom + 2, right + 3, attribute, look.page, look.direct);
    } else {
      attr_fill(machine, top, left - 3, bottom + 1, left - 2, attribute, look.page, look.direct);
      attr_fill(machine, bottom + 2, left - 3, bottom + 2, right - 1, attribute, look.page, look.direct);
    }
  } else if (look.shadow > 0) {
    Text shade = character(rt, kShade);
    Text side = repeated(rt, 2, shade);
    for (int row = top; row <= bottom + 1; ++row) put(rt, look, side, row, left - 3, look.shadow);
    put(rt, look, repeated(rt, right - left + 3, shade), bottom + 2, left - 3, look.shadow);
  }
}

// The window at one size: frame, title, interior cleared, shadow.
void draw(Runtime& rt, const Look& look, Int top, Int left, Int bottom, Int right) {
  const FrameChars& c = look.chars;
  Int width = right - left + 1;
  Text top_line = frame_line(rt, c.top_left, c.top, c.top_right, width);
  Text middle_line = frame_line(rt, c.left, ' ', c.right, width);
  Text bottom_line = frame_line(rt, c.bottom_left, c.bottom, c.bottom_right, width);

  if (!look.title.empty() && width + 2 >= 4) {
    Text shown = kt::left(rt, look.title, width - 2);
    overwrite(rt, top_line, 2, join(rt, join(rt, Text(rt, "["), shown), Text(rt, "]")));
    put(rt, look, top_line, top - 1, left - 1, look.frame_attr);
    Int title_attr;
    make_attr(look.title_foreground, look.background, title_attr);
    put(rt, look, shown, top - 1, left + 1, title_attr);
  } else {
    put(rt, look, top_line, top - 1, left - 1, look.frame_attr);
  }
  for (int row = top; row <= bottom; ++row) put(rt, look, middle_line, row, left - 1, look.frame_attr);
  put(rt, look, bottom_line, bottom + 1, left - 1, look.frame_attr);
  draw_shadow(rt, look, top, left, bottom, right);
}

// The opening: from the centre, the smaller dimension grows by 1 a step and
// the larger by its ratio to the smaller (rounded, halves up); every size is
// drawn over the last, with a pause after each for a positive delay.
void open_growing(Runtime& rt, const Look& look, Int top, Int left, Int bottom, Int right, Int delay) {
  Int width = right - left + 1;
  Int height = bottom - top + 1;
  Int row_step = 1;
  Int column_step = 1;
  if (width < height) {
    if (width == 0) rt.fail(Error::kDivisionByZero);
    row_step = (height + width / 2) / width;
  } else {
    if (height == 0) rt.fail(Error::kDivisionByZero);
    column_step = (width + height / 2) / height;
  }
  if (row_step < 1) row_step = 1;
  if (column_step < 1) column_step = 1;

  int t = top + height / 2;
  int b = bottom - height / 2;
  int l = left + width / 2;
  int r = right - width / 2;
  do {
    t = t - row_step > top ? t - row_step : top;
    l = l - column_step > left ? l - column_step : left;
    b = b + row_step < bottom ? b + row_step : bottom;
    r = r + column_step < right ? r + column_step : right;
    draw(rt, look, t, l, b, r);
    if (delay > 0) wait_retrace(rt.machine(), delay);
  } while (t != top || l != left || b != bottom || r != right);
}

}  // namespace

void windman(Runtime& rt, const Int& top, const Int& left, const Int& bottom, const Int& right, const Int& style,
             const Int& foreground, const Int& background, const Int& explode_delay, const Int& shadow,
             const Int& title_foreground, const Text& title, const Int& page, const Int& direct) {
  ModuleScope scope(rt, "WINDMAN");
  Int frame_attr;
  make_attr(foreground, background, frame_attr);
  Look look{frame_chars(style), frame_attr, title_foreground, background, shadow, title, page, direct};
  if (explode_delay == 0) {
    draw(rt, look, top, left, bottom, right);
  } else {
    open_growing(rt, look, top, left, bottom, right, explode_delay);
  }
}

}  // namespace kt
