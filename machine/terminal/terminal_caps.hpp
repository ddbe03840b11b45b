// What the terminal can show: read from the terminfo database for TERM, with
// NO_COLOR and the locale's character set. The presenter writes its own ANSI
// sequences; these say which of them it may send.
#pragma once

#include <array>
#include <string>

namespace kt {

enum class ColourDepth {
  kNone,     // monochrome: attributes as the PC's monochrome adapter shows them
  kEight,    // SGR 30-37 and 40-47; a bright foreground is shown bold
  kSixteen,  // bright foregrounds as SGR 90-97
};

struct TerminalCaps {
  // Cursor addressing in the ANSI form (CUP). Without it no screen is shown.
  bool addressable = true;
  bool alternate_screen = true;   // DEC mode 1049
  bool scroll_region = true;      // DECSTBM
  bool cursor_visibility = true;  // DEC mode 25
  ColourDepth colours = ColourDepth::kSixteen;
  // Renditions: SGR 1, 4, 5 and 7.
  bool bold = true;
  bool underline = true;
  bool blink = true;
  bool reverse = true;
  // Characters go out as UTF-8; otherwise as ASCII and the line-drawing set.
  bool utf8 = true;
  // The terminal's line-drawing set, used only without UTF-8: the bytes
  // that prepare it, switch it on and switch it off, and for each DEC special
  // graphics character the byte that draws it (0 where it offers none).
  std::string line_drawing_enable;
  std::string line_drawing_on;
  std::string line_drawing_off;
  std::array<char, 128> line_drawing{};
};

// What the terminal named `term` can show, by its terminfo entry: none, an
// empty name or dumb cannot address the cursor; a name without an entry
// gets the ECMA-48 basics. `no_color` (when set and not empty) takes the
// colours away; a `codeset` other than UTF-8 the Unicode.
TerminalCaps describe_terminal(const char* term, const char* no_color, const char* codeset);

// The same for this process: TERM, NO_COLOR and `codeset`, the character
// set of the locale that the environment names.
TerminalCaps terminal_caps(const std::string& codeset);

}  // namespace kt
