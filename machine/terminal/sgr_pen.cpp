/*
 * Turns the parameters of SGR sequences into a pen's state and back. apply splits the parameters
 * at ';' with take and number, then hands each item to apply_one, or to apply_extended for a
 * semicolon form of 38, 48 or 58 that goes on in the items after it. Each colour keeps its
 * parameter text as set, and the nearest of the PC's 16 colours, found by nearest_colour.
 * parameters() rebuilds one SGR string from the modes and colour texts, and attribute() packs the
 * PC colours and blink into a single attribute byte.
 */
#include "machine/terminal/sgr_pen.hpp"

#include <algorithm>
#include <vector>

#include "machine/terminal/ansi_colour.hpp"

namespace kt {
namespace {

// The renditions a pen keeps, by their SGR codes: bold, dim, italic,
// underline, blink, rapid blink, reverse, hidden, crossed out, double
// underline, overline.
constexpr int kModeCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 21, 53};
constexpr int kUnderline = 4;
constexpr int kDoubleUnderline = 21;
constexpr int kReverse = 7;
constexpr int kBlink = 5;
constexpr int kRapidBlink = 6;
// Bit 7 of the attribute byte, so a background must stay within bits 4-6.
constexpr uint8_t kBlinkBit = 0x80;
// Cap on parsed numbers so that value * 10 in number cannot overflow an int.
constexpr int kMaxNumber = 65535;

struct Rgb {
  int r, g, b;
};

// The PC's 16 colours as the VGA shows them.
constexpr Rgb kPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Picks the palette entry at the least squared RGB distance; ties keep the lower index because the
// test is strict.
uint8_t nearest_colour(Rgb c) {
  uint8_t best = 0;
  int best_distance = 1 << 30;
  for (uint8_t i = 0; i < 16; ++i) {
    const Rgb& p = kPalette[i];
    const int distance = (c.r - p.r) * (c.r - p.r) + (c.g - p.g) * (c.g - p.g) + (c.b - p.b) * (c.b - p.b);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// ANSI colour 0-15 as a PC colour.
uint8_t from_ansi(int n) { return static_cast<uint8_t>(swap_red_blue(n)); }

// A colour of xterm's 256-colour palette as the nearest PC colour.
uint8_t from_256(int n) {
  n &= 0xFF;
  if (n < 16) return from_ansi(n);
  if (n >= 232) {
    // The grey ramp runs from 8 at index 232 up to 238 at index 255; 244 gives grey 128, nearest
    // to colour 7 (distance 5292 against 5547 for colour 8).
    const int grey = 8 + 10 * (n - 232);
    return nearest_colour({grey, grey, grey});
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  n -= 16;
  // n - 16 = 36r + 6g + b. For 208, 192 gives {255, 135, 0}, and colours 6 and 12 tie at 9725, so
  // 6 is returned.
  return nearest_colour({kLevels[n / 36 % 6], kLevels[n / 6 % 6], kLevels[n % 6]});
}

// A component beyond 0-255 is taken as the nearest of them.
uint8_t from_rgb(int r, int g, int b) {
  return nearest_colour({std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)});
}

// The leading digits of a parameter (none: 0), held at 65535.
int number(std::string_view item) {
  int value = 0;
  for (size_t i = 0; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
    value = std::min(value * 10 + (item[i] - '0'), kMaxNumber);
  return value;
}

// Takes the next parameter off `rest` (up to `separator`).
std::string_view take(std::string_view& rest, char separator) {
  // find gives npos when there is no separator, and min turns that into the end of the text.
  const size_t end = std::min(rest.find(separator), rest.size());
  const std::string_view item = rest.substr(0, end);
  // With no separator left, rest becomes empty, which ends the callers' loops.
  rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
  return item;
}

// The PC colour of the sub-parameters of a colon form ("5:n", "2::r:g:b",
// "2:r:g:b"); -1 when they name none.
int colon_colour(std::string_view rest) {
  std::vector<int> n;
  while (!rest.empty()) n.push_back(number(take(rest, ':')));
  if (n.size() >= 2 && n[0] == 5) return from_256(n[1]);
  // Taking the last three values serves both "2::r:g:b" ({2,0,r,g,b}) and "2:r:g:b" ({2,r,g,b}).
  if (n.size() >= 4 && n[0] == 2) return from_rgb(n[n.size() - 3], n[n.size() - 2], n[n.size() - 1]);
  return -1;
}

int mode_bit(int code) {
  for (size_t i = 0; i < std::size(kModeCodes); ++i)
    if (kModeCodes[i] == code) return 1 << i;
  return 0;
}

}  // namespace

void SgrPen::apply(std::string_view parameters) {
  std::string_view rest = parameters;
  // Empty parameters reset the pen, as SGR 0 does.
  if (rest.empty()) *this = SgrPen{};
  while (!rest.empty()) {
    const std::string_view item = take(rest, ';');
    const int code = number(item);
    // Only a semicolon form reads on into the following items; a colon form stays within its own
    // item.
    if ((code == 38 || code == 48 || code == 58) && item.find(':') == std::string_view::npos) apply_extended(code, rest);
    else apply_one(item);
  }
}

void SgrPen::apply_one(std::string_view item) {
  const int code = number(item);
  const size_t colon = item.find(':');
  if (colon != std::string_view::npos) {
    // Colon forms: underline styles and colours, kept as they are.
    const int pc = colon_colour(item.substr(colon + 1));
    if (code == kUnderline) {
      // "4:0" turns underline off; any other style turns it on, and the style text is kept only
      // while it is on.
      set_mode(kUnderline, number(item.substr(colon + 1)) != 0);
      underline_style_ = modes_ & mode_bit(kUnderline) ? std::string(item) : "";
    } else if (code == 38 && pc >= 0) {
      fg_ = {std::string(item), static_cast<uint8_t>(pc)};
    } else if (code == 48 && pc >= 0) {
      // The background is masked to 3 bits so that it cannot spill into the blink bit.
      bg_ = {std::string(item), static_cast<uint8_t>(pc & 7)};
    } else if (code == 58) {
      underline_colour_ = std::string(item);
    }
    return;
  }
  // Stored from the parsed number, so "031" is kept as "31".
  const std::string exact = std::to_string(code);
  if (code == 0) *this = SgrPen{};
  else if (mode_bit(code)) set_mode(code, true);
  else if (code == 22) set_mode(1, false), set_mode(2, false);
  else if (code == 23 || code == 25 || code == 27 || code == 28 || code == 29) set_mode(code - 20, false);
  else if (code == 24) set_mode(kUnderline, false), set_mode(kDoubleUnderline, false);
  else if (code == 55) set_mode(53, false);
  else if (code >= 30 && code <= 37) fg_ = {exact, from_ansi(code - 30)};
  else if (code >= 90 && code <= 97) fg_ = {exact, from_ansi(code - 90 + 8)};
  else if (code == 39) fg_ = {"", 7};
  else if (code >= 40 && code <= 47) bg_ = {exact, from_ansi(code - 40)};
  else if (code >= 100 && code <= 107) bg_ = {exact, from_ansi(code - 100)};
  else if (code == 49) bg_ = {"", 0};
  else if (code == 59) underline_colour_.clear();
}

void SgrPen::apply_extended(int which, std::string_view& rest) {
  const std::string_view kind = take(rest, ';');
  std::string exact = std::to_string(which) + ';' + std::string(kind);
  int pc = -1;
  if (number(kind) == 5 && !rest.empty()) {
    const std::string_view n = take(rest, ';');
    // The index is stored reduced to 0-255, so "38;5;300" is kept as "38;5;44".
    exact += ';' + std::to_string(number(n) & 0xFF);
    pc = from_256(number(n));
  } else if (number(kind) == 2) {
    int rgb[3] = {0, 0, 0};
    for (int& component : rgb) {
      // The items already taken stay consumed.
      if (rest.empty()) return;  // cut short: nothing set
      component = std::min(number(take(rest, ';')), 255);
      exact += ';' + std::to_string(component);
    }
    pc = from_rgb(rgb[0], rgb[1], rgb[2]);
  }
  if (pc < 0) return;
  if (which == 38) fg_ = {exact, static_cast<uint8_t>(pc)};
  else if (which == 48) bg_ = {exact, static_cast<uint8_t>(pc & 7)};
  else underline_colour_ = exact;
}

void SgrPen::set_mode(int code, bool on) {
  const int bit = mode_bit(code);
  modes_ = static_cast<uint16_t>(on ? modes_ | bit : modes_ & ~bit);
  // SGR 25 ends both kinds of blink.
  if (code == kBlink && !on) modes_ = static_cast<uint16_t>(modes_ & ~mode_bit(kRapidBlink));
  if (code == kUnderline && !on) underline_style_.clear();
}

std::string SgrPen::parameters() const {
  std::string out = "0";
  for (int code : kModeCodes) {
    if (!(modes_ & mode_bit(code))) continue;
    out += ';';
    out += code == kUnderline && !underline_style_.empty() ? underline_style_ : std::to_string(code);
  }
  for (const std::string* colour : {&fg_.parameters, &bg_.parameters, &underline_colour_})
    if (!colour->empty()) out += ';' + *colour;
  return out;
}

uint8_t SgrPen::attribute() const {
  const bool reverse = modes_ & mode_bit(kReverse);
  const bool blink = modes_ & (mode_bit(kBlink) | mode_bit(kRapidBlink));
  const uint8_t shown_fg = reverse ? bg_.pc : fg_.pc;
  // The foreground is masked for the same reason as a background set by 48.
  const uint8_t shown_bg = reverse ? (fg_.pc & 7) : bg_.pc;
  // Foreground in bits 0-3, background in bits 4-6, blink in bit 7.
  return static_cast<uint8_t>(shown_fg | shown_bg << 4 | (blink ? kBlinkBit : 0));
}

}  // namespace kt
