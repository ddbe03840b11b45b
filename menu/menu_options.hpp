// What a user may ask of korvel beyond the six keys, through the environment
// variable KORVEL_OPTIONS: a list of words separated by blanks, tabs or
// commas, in any case. Without the variable (or with it empty) nothing is
// asked, and the menu behaves exactly as it always has.
//   KEYS       Home/PgUp, End/PgDn, the digits 1-8 and letters move the bar
//   MOUSE      a click on a selection picks it; the wheel moves the bar
//   DEFAULT=n  the bar starts on line n
//   TIMEOUT=s  after s seconds (1-3600) without a key, Enter on the bar's line
// Unknown words, and numbers out of range, are ignored.
#pragma once

#include "common/runtime.hpp"
#include "common/text.hpp"

namespace kt {

struct MenuOptions {
  bool keys = false;
  bool mouse = false;
  Int default_line = 0;      // 0: none; checked against the menu's lines when it is drawn
  Int timeout_seconds = 0;   // 0: none
};

inline constexpr Int kMaxTimeoutSeconds = 3600;
// A menu has at most eight lines: ten words, less the two numbers.
inline constexpr Int kMaxMenuLines = 8;

// The options of a value of KORVEL_OPTIONS (NUL-terminated).
MenuOptions parse_menu_options(const char* value);
// The options of this run, from the environment.
MenuOptions menu_options(Runtime& rt);

}  // namespace kt
