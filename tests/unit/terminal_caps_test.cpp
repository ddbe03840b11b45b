// What the terminfo entries of the system's terminal database say, as the
// presenter takes them, with NO_COLOR and the locale's character set.
#include "machine/terminal/terminal_caps.hpp"

#include <gtest/gtest.h>

namespace kt::test {
namespace {

constexpr const char* kAscii = "ANSI_X3.4-1968";  // the C locale's character set

TEST(TerminalCaps, WithoutCursorAddressingNoScreenIsShown) {
  // No TERM, an empty one, a terminal without cup, and one whose cup is not
  // the ANSI sequence the presenter sends.
  for (const char* term : {static_cast<const char*>(nullptr), "", "dumb", "vt52"}) {
    SCOPED_TRACE(term ? term : "(unset)");
    EXPECT_FALSE(describe_terminal(term, nullptr, "UTF-8").addressable);
  }
}

// Terminals newer than the terminfo database here (kitty, foot, wezterm
// reached over ssh): names that no database has.
TEST(TerminalCaps, NamesWithoutAnEntryGetTheEcma48Basics) {
  for (const char* term : {"no-such-terminal-kt", "kt-newer-than-terminfo"}) {
    SCOPED_TRACE(term);
    const TerminalCaps caps = describe_terminal(term, nullptr, "UTF-8");
    EXPECT_TRUE(caps.addressable && caps.scroll_region && caps.cursor_visibility && caps.alternate_screen);
    EXPECT_EQ(caps.colours, ColourDepth::kEight);
    EXPECT_TRUE(caps.bold && caps.underline && caps.blink && caps.reverse);
    EXPECT_TRUE(caps.utf8);
    EXPECT_FALSE(describe_terminal(term, nullptr, kAscii).utf8);
    EXPECT_EQ(describe_terminal(term, nullptr, kAscii).line_drawing_on, "") << "ASCII stand-ins, not a guessed set";
  }
}

TEST(TerminalCaps, EntriesSayWhatTheTerminalCanDo) {
  struct Case {
    const char* term;
    ColourDepth colours;
    bool alternate_screen;
    bool cursor_visibility;
  };
  const Case cases[] = {
      {"xterm-256color", ColourDepth::kSixteen, true, true},
      {"linux", ColourDepth::kEight, false, true},
      {"vt100", ColourDepth::kNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCaps caps = describe_terminal(c.term, nullptr, "UTF-8");
    EXPECT_TRUE(caps.addressable);
    EXPECT_EQ(caps.colours, c.colours);
    EXPECT_EQ(caps.alternate_screen, c.alternate_screen);
    EXPECT_EQ(caps.cursor_visibility, c.cursor_visibility);
    EXPECT_TRUE(caps.scroll_region);
    EXPECT_TRUE(caps.bold && caps.underline && caps.blink && caps.reverse);
  }
}

TEST(TerminalCaps, NoColorSetAndNotEmptyTakesTheColoursAway) {
  EXPECT_EQ(describe_terminal("xterm-256color", "1", "UTF-8").colours, ColourDepth::kNone);
  EXPECT_EQ(describe_terminal("xterm-256color", "", "UTF-8").colours, ColourDepth::kSixteen);
  EXPECT_EQ(describe_terminal("xterm-256color", nullptr, "UTF-8").colours, ColourDepth::kSixteen);
}

TEST(TerminalCaps, TheLineDrawingSetIsUsedOnlyWithoutUtf8) {
  for (const char* codeset : {"UTF-8", "utf8"}) {
    const TerminalCaps caps = describe_terminal("vt100", nullptr, codeset);
    EXPECT_TRUE(caps.utf8) << codeset;
    EXPECT_EQ(caps.line_drawing_on, "") << codeset;
  }
  const TerminalCaps vt100 = describe_terminal("vt100", nullptr, kAscii);
  EXPECT_FALSE(vt100.utf8);
  // SO and SI with G1 made the line-drawing set; the padding is gone.
  EXPECT_EQ(vt100.line_drawing_enable, "\x1b(B\x1b)0");
  EXPECT_EQ(vt100.line_drawing_on, "\x0e");
  EXPECT_EQ(vt100.line_drawing_off, "\x0f");
  EXPECT_EQ(vt100.line_drawing['q'], 'q');
  EXPECT_EQ(vt100.line_drawing['0'], 0);  // no solid block on a VT100
  EXPECT_FALSE(describe_terminal("xterm-256color", nullptr, "ISO-8859-1").utf8);
}

}  // namespace
}  // namespace kt::test
