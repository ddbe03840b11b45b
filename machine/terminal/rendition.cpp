#include "machine/terminal/rendition.hpp"

#include "machine/terminal/ansi_colour.hpp"

namespace kt {
namespace {

constexpr uint8_t kNormalText = 0x07;  // light grey on black
constexpr uint8_t kColourBits = 0x7F;
constexpr uint8_t kForegroundBits = 0x07;
constexpr uint8_t kBright = 0x08;
constexpr uint8_t kBlinkBit = 0x80;
constexpr int kBackgroundShift = 4;
constexpr int kUnderlinedForeground = 1;  // blue
constexpr int kLightGrey = 7;
constexpr int kSgrForeground = 30;
constexpr int kSgrBrightForeground = 90;
constexpr int kSgrBackground = 40;

Rendition in_colour(uint8_t attribute, ColourDepth depth) {
  Rendition r;
  if ((attribute & kColourBits) == kNormalText) return r;
  const int foreground = swap_red_blue(attribute & kForegroundBits);
  const bool bright = attribute & kBright;
  if (bright && depth == ColourDepth::kSixteen) {
    r.foreground = static_cast<uint8_t>(kSgrBrightForeground + foreground);
  } else {
    r.foreground = static_cast<uint8_t>(kSgrForeground + foreground);
    if (bright) r.modes |= Rendition::kBold;
  }
  r.background = static_cast<uint8_t>(kSgrBackground + swap_red_blue((attribute >> kBackgroundShift) & 7));
  return r;
}

// Without colour, the roles of the menu's cells as on a monochrome display:
// light grey on black is normal text and black on light grey reverse video,
// as the monochrome adapter showed them, blue on black underlined, black on
// black nothing. A colour scheme's bar (a colour on black) shows in reverse
// video and its window (black on a colour) as normal text, so the green
// scheme's bar stands out as the grey scheme's does.
Rendition in_monochrome(uint8_t attribute) {
  Rendition r;
  const int foreground = attribute & kForegroundBits;
  const int background = (attribute >> kBackgroundShift) & 7;
  if (foreground == 0 && background == 0) {
    r.hidden = true;
    return r;
  }
  const bool colour_on_black = background == 0 && foreground != kLightGrey && foreground != kUnderlinedForeground;
  if (background == kLightGrey || colour_on_black) r.modes |= Rendition::kReverse;
  else if (background == 0 && foreground == kUnderlinedForeground) r.modes |= Rendition::kUnderline;
  if (attribute & kBright) r.modes |= Rendition::kBold;
  return r;
}

// The modes the terminal has.
uint8_t offered_modes(const TerminalCaps& caps) {
  return static_cast<uint8_t>((caps.bold ? Rendition::kBold : 0) | (caps.underline ? Rendition::kUnderline : 0) |
                              (caps.blink ? Rendition::kBlink : 0) | (caps.reverse ? Rendition::kReverse : 0));
}

}  // namespace

Rendition rendition_of(uint8_t attribute, const TerminalCaps& caps) {
  Rendition r = caps.colours == ColourDepth::kNone ? in_monochrome(attribute) : in_colour(attribute, caps.colours);
  if ((attribute & kBlinkBit) && !r.hidden) r.modes |= Rendition::kBlink;
  r.modes &= offered_modes(caps);
  return r;
}

int sgr_of(Rendition::Mode mode) {
  switch (mode) {
    case Rendition::kBold: return 1;
    case Rendition::kUnderline: return 4;
    case Rendition::kBlink: return 5;
    case Rendition::kReverse: return 7;
  }
  return 0;
}

std::string colour_parameters(uint8_t attribute) {
  const Rendition r = rendition_of(attribute, TerminalCaps{});
  std::string out = "0";
  for (Rendition::Mode mode : kRenditionModes)
    if (r.modes & mode) out += ';' + std::to_string(sgr_of(mode));
  if (r.foreground != kSgrDefaultForeground) out += ';' + std::to_string(r.foreground);
  if (r.background != kSgrDefaultBackground) out += ';' + std::to_string(r.background);
  return out;
}

}  // namespace kt
