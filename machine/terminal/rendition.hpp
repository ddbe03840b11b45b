// How a PC attribute byte shows on a terminal with the given capabilities:
// the SGR colour codes and renditions the presenter sends for it.
//
// In colour, the PC's colours (07h, its normal text, in the terminal's own
// default colours, so that it reads as the terminal's text on light and dark
// themes). Without colour, in the roles a monochrome display gives them:
// normal text, bright as bold, reverse video for black on light grey and for
// a colour on black (a menu's bar), normal for black on a colour (its
// window), underlined for blue on black, nothing at all for black on black.
#pragma once

#include <cstdint>
#include <string>

#include "machine/terminal/terminal_caps.hpp"

namespace kt {

inline constexpr int kSgrDefaultForeground = 39;
inline constexpr int kSgrDefaultBackground = 49;

struct Rendition {
  enum Mode : uint8_t { kBold = 1, kUnderline = 2, kBlink = 4, kReverse = 8 };

  uint8_t foreground = kSgrDefaultForeground;  // SGR 30-37, 90-97 or 39
  uint8_t background = kSgrDefaultBackground;  // SGR 40-47 or 49
  uint8_t modes = 0;
  bool hidden = false;  // the character does not show: sent as a blank

  bool operator==(const Rendition&) const = default;
};

Rendition rendition_of(uint8_t attribute, const TerminalCaps& caps);

// Every mode, in the order SGR sequences set them.
inline constexpr Rendition::Mode kRenditionModes[] = {Rendition::kBold, Rendition::kUnderline, Rendition::kBlink,
                                                      Rendition::kReverse};

// The SGR parameter of a mode.
int sgr_of(Rendition::Mode mode);

// The SGR parameters ("0;34;47") that show the PC attribute in colour on a
// terminal of 16 colours with every rendition.
std::string colour_parameters(uint8_t attribute);

}  // namespace kt
