#include "machine/terminal/terminal_caps.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "machine/terminal/locale_text.hpp"

// After every other header: term.h defines the long capability names
// (columns, lines...) as macros.
#include <curses.h>
#include <term.h>

namespace kt {
namespace {

// The cursor move that the presenter sends, to row 5, column 10.
constexpr const char* kAnsiMoveTo5x10 = "\x1b[5;10H";
constexpr long kSampleRow = 4;
constexpr long kSampleColumn = 9;
constexpr int kColoursForEight = 8;
constexpr int kColoursForSixteen = 16;
// The entry alone is read: with no terminal to look at, ncurses asks it for
// neither its modes nor its size.
constexpr int kNoTerminal = -1;

// A string capability with its padding ($<5>, the delay a slow terminal
// needed) taken out; empty when the entry has none.
std::string without_padding(const char* text) {
  std::string out;
  for (const char* at = text; *at; ++at) {
    if (at[0] == '$' && at[1] == '<') {
      const char* end = std::strchr(at, '>');
      if (end) {
        at = end;
        continue;
      }
    }
    out += *at;
  }
  return out;
}

std::string string_cap(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  return without_padding(value);
}

bool has(const char* name) { return !string_cap(name).empty(); }

// Whether the entry moves the cursor with CUP, as the presenter does.
bool moves_as_ansi() {
  const std::string cup = string_cap("cup");
  if (cup.empty()) return false;
  const char* sample =
      tparm(const_cast<char*>(cup.c_str()), kSampleRow, kSampleColumn, 0L, 0L, 0L, 0L, 0L, 0L, 0L);
  return sample != nullptr && without_padding(sample) == kAnsiMoveTo5x10;
}

ColourDepth colour_depth() {
  const int colours = tigetnum(const_cast<char*>("colors"));
  if (colours < kColoursForEight || !has("setaf")) return ColourDepth::kNone;
  return colours < kColoursForSixteen ? ColourDepth::kEight : ColourDepth::kSixteen;
}

// acsc: pairs of a DEC special graphics character and the byte that draws it.
void read_line_drawing(TerminalCaps& caps) {
  caps.line_drawing_on = string_cap("smacs");
  caps.line_drawing_off = string_cap("rmacs");
  caps.line_drawing_enable = string_cap("enacs");
  if (caps.line_drawing_on.empty() || caps.line_drawing_off.empty()) return;
  const std::string pairs = string_cap("acsc");
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto letter = static_cast<unsigned char>(pairs[i]);
    if (letter < caps.line_drawing.size()) caps.line_drawing[letter] = pairs[i + 1];
  }
}

// Reads the entry of `term`; false when there is none.
bool read_terminfo(const char* term, TerminalCaps& caps) {
  int status = 0;
  if (setupterm(const_cast<char*>(term), kNoTerminal, &status) != OK) return false;
  caps.addressable = moves_as_ansi();
  caps.alternate_screen = has("smcup");
  caps.scroll_region = has("csr");
  caps.cursor_visibility = has("civis") && has("cnorm");
  caps.colours = colour_depth();
  caps.bold = has("bold");
  caps.underline = has("smul");
  caps.blink = has("blink");
  caps.reverse = has("rev");
  read_line_drawing(caps);
  del_curterm(cur_term);
  return true;
}

// What every terminal of today that has no entry here speaks (kitty, foot,
// alacritty, wezterm, reached over ssh from a newer system): the ECMA-48
// basics. Cursor addressing, scroll regions, the eight colours and the
// renditions; the alternate screen is checked by a round trip before use.
TerminalCaps ecma48_basics() {
  TerminalCaps caps;
  caps.colours = ColourDepth::kEight;
  return caps;
}

}  // namespace

TerminalCaps describe_terminal(const char* term, const char* no_color, const char* codeset) {
  TerminalCaps caps;
  const bool named = term != nullptr && *term != 0 && std::strcmp(term, "dumb") != 0;
  if (!named) caps.addressable = false;
  else if (!read_terminfo(term, caps)) caps = ecma48_basics();
  if (no_color != nullptr && *no_color != 0) caps.colours = ColourDepth::kNone;
  caps.utf8 = names_utf8(codeset);
  if (caps.utf8) {
    // Box drawing comes as Unicode: the line-drawing set is never switched on.
    caps.line_drawing_enable.clear();
    caps.line_drawing_on.clear();
    caps.line_drawing_off.clear();
    caps.line_drawing.fill(0);
  }
  return caps;
}

TerminalCaps terminal_caps(const std::string& codeset) {
  return describe_terminal(std::getenv("TERM"), std::getenv("NO_COLOR"), codeset.c_str());
}

}  // namespace kt
