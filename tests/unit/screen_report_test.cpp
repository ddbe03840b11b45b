#include "machine/terminal/screen_report.hpp"

#include <gtest/gtest.h>

namespace kt {
namespace {

using Kind = BackdropCell::Kind;

// What tmux 3.3a gave for two printed lines (default colours, red, bold bright
// yellow on blue, a 256-colour orange, an RGB green, reverse video, box
// drawing, a wide character, blink, and blanks on green).
const char kCapture[] =
    "plain \x1b[31mred\x1b[39m \x1b[1m\x1b[93m\x1b[44mbold\x1b[0m\x1b[39m\x1b[49m "
    "\x1b[38;5;208mor\x1b[38;2;10;200;10mgr\x1b[39m \x1b[7mrev\x1b[0m\x1b[39m\x1b[49m "
    "\xe2\x95\x94\xe2\x95\x90\xc3\xbc \xe6\x97\xa5x \x1b[5mbl\n"
    "\x1b[0m\x1b[39m\x1b[42m  \n"
    "\n";

// Each cell as read: its kind, SGR parameters, character and the adapter
// cell that stands for it.
struct Want {
  int row, column;
  Kind kind;
  const char* pen;
  const char* glyph;
  uint16_t page;
};

void expect_cells(const Backdrop& backdrop, std::initializer_list<Want> cells) {
  for (const Want& want : cells) {
    SCOPED_TRACE(testing::Message() << "row " << want.row << " column " << want.column);
    const BackdropCell& cell = backdrop.at(want.row, want.column);
    EXPECT_EQ(cell.kind, want.kind);
    EXPECT_EQ(backdrop.pen_parameters(cell.pen), want.pen);
    EXPECT_EQ(cell.glyph, want.glyph);
    EXPECT_EQ(cell.page, want.page);
  }
}

TEST(ScreenReport, TmuxCaptureKeepsEveryCellAsItWas) {
  const Backdrop backdrop = parse_tmux_capture(kCapture, 4, 40);
  ASSERT_EQ(backdrop.rows(), 4);
  ASSERT_EQ(backdrop.columns(), 40);
  expect_cells(backdrop, {
                             {0, 0, Kind::kNarrow, "0", "p", 0x0770},             // the default colours: 07h
                             {0, 6, Kind::kNarrow, "0;31", "r", 0x0472},          // ANSI red: PC red 4
                             {0, 10, Kind::kNarrow, "0;1;93;44", "b", 0x1E62},    // bright yellow on blue
                             {0, 15, Kind::kNarrow, "0;38;5;208", "o", 0x066F},   // orange: nearest is brown
                             {0, 17, Kind::kNarrow, "0;38;2;10;200;10", "g", 0x0267},  // RGB: nearest green
                             {0, 20, Kind::kNarrow, "0;7", "r", 0x7072},          // reverse video
                             {0, 24, Kind::kNarrow, "0", "╔", 0x07C9},
                             {0, 26, Kind::kNarrow, "0", "ü", 0x0781},
                             {0, 28, Kind::kWide, "0", "日", 0x073F},             // no code page 437 form
                             {0, 29, Kind::kWideRight, "0", "", 0x073F},
                             {0, 30, Kind::kNarrow, "0", "x", 0x0778},
                             {0, 32, Kind::kNarrow, "0;5", "b", 0x8762},          // blinking
                             {0, 34, Kind::kNarrow, "0", " ", 0x0720},            // past the end of the line
                             {1, 0, Kind::kNarrow, "0;42", " ", 0x2720},          // blanks on green
                             {1, 2, Kind::kNarrow, "0", " ", 0x0720},
                             {3, 39, Kind::kNarrow, "0", " ", 0x0720},            // a row tmux left out
                         });
}

// Reverse video shows the foreground as the background: the nearest PC
// background of a bright colour is its dark form (a background has three
// bits); the bright bit must not become the blink bit.
TEST(ScreenReport, ReverseVideoOfABrightColourGivesItsDarkBackground) {
  const Backdrop backdrop = parse_tmux_capture("\x1b[7;93mA\x1b[27;44;95mB\x1b[7mC", 1, 3);
  EXPECT_EQ(backdrop.at(0, 0).page, 0x6041);  // black on brown
  EXPECT_EQ(backdrop.at(0, 1).page, 0x1D42);  // light magenta on blue
  EXPECT_EQ(backdrop.at(0, 2).page, 0x5143);  // reversed: blue on magenta
  EXPECT_EQ(backdrop.pen_parameters(backdrop.at(0, 2).pen), "0;7;95;44");
}

TEST(ScreenReport, ColoursOutOfRangeAreHeldAtTheirLimits) {
  // RGB components past 255 are full intensity; numbers too long for an int are held.
  const Backdrop backdrop =
      parse_tmux_capture("\x1b[38;2;99999;0;0mr\x1b[48;2;0;4294967297;0mg\x1b[38;5;99999999999mx\x1b[0;9999999999m.", 1, 4);
  EXPECT_EQ(backdrop.at(0, 0).page, 0x0472);  // red: 255, 0, 0
  EXPECT_EQ(backdrop.pen_parameters(backdrop.at(0, 0).pen), "0;38;2;255;0;0");
  EXPECT_EQ(backdrop.at(0, 1).page, 0x2467);  // on green: 0, 255, 0
  EXPECT_EQ(backdrop.at(0, 2).page, 0x2F78);  // 256-colour 255 (light grey 238): white
  EXPECT_EQ(backdrop.at(0, 3).page, 0x072E);  // reset; an unknown code is ignored
}

// Colon forms (underline styles, colours) are kept as they came; marks join
// the character before them; the line-drawing set between SO and SI draws
// its box characters.
TEST(ScreenReport, MarksStylesAndLineDrawingAreKept) {
  const Backdrop backdrop = parse_tmux_capture("e\xcc\x81\x1b[4:3;38:2::1:2:3mu\x1b[0m\x0elqk\x0fq", 1, 8);
  expect_cells(backdrop, {
                             {0, 0, Kind::kNarrow, "0", "e\xcc\x81", 0x0765},
                             {0, 1, Kind::kNarrow, "0;4:3;38:2::1:2:3", "u", 0x0075},
                             {0, 2, Kind::kNarrow, "0", "┌", 0x07DA},
                             {0, 3, Kind::kNarrow, "0", "─", 0x07C4},
                             {0, 4, Kind::kNarrow, "0", "┐", 0x07BF},
                             {0, 5, Kind::kNarrow, "0", "q", 0x0771},
                         });
}

// GNU screen's hardcopy: a byte a cell. Latin-1 characters come back in the
// default colours; controls (the low bytes of box drawing) and wide
// characters cannot be told and stay unknown; blanks fill the line.
TEST(ScreenReport, ScreenHardcopyGivesTheCharactersItCanTell) {
  const Backdrop backdrop = parse_screen_hardcopy("caf\xe9 \x0c\x14 ab\xe5\xff,\xffz\n\nlast", 3, 20);
  expect_cells(backdrop, {
                             {0, 0, Kind::kNarrow, "0", "c", 0x0763},
                             {0, 3, Kind::kNarrow, "0", "é", 0x0782},
                             {0, 19, Kind::kNarrow, "0", " ", 0x0720},
                             {1, 5, Kind::kNarrow, "0", " ", 0x0720},
                             {2, 0, Kind::kNarrow, "0", "l", 0x076C},
                         });
  for (int column : {5, 6, 10, 11, 12, 13}) EXPECT_FALSE(backdrop.known(0, column)) << column;
  EXPECT_EQ(backdrop.at(0, 14).glyph, "z");
}

TEST(ScreenReport, VcsaGivesTheConsolesCellsInTheirColours) {
  std::string bytes = {2, 90, 0, 0};  // 2 rows of 90 columns
  for (int i = 0; i < 180; ++i) bytes += {static_cast<char>('a' + i % 26), static_cast<char>(i < 90 ? 0x1F : 0x4E)};
  const std::optional<Backdrop> backdrop = parse_vcsa(bytes);
  ASSERT_TRUE(backdrop);
  EXPECT_EQ(backdrop->columns(), 90);
  EXPECT_EQ(backdrop->at(0, 0).page, 0x1F61);
  EXPECT_EQ(backdrop->pen_parameters(backdrop->at(0, 0).pen), "0;97;44");
  EXPECT_EQ(backdrop->at(0, 89).page, 0x1F61 + 89 % 26);
  EXPECT_EQ(backdrop->at(1, 0).page, 0x4E61 + 90 % 26);
  EXPECT_EQ(backdrop->pen_parameters(backdrop->at(1, 0).pen), "0;93;41");
  EXPECT_FALSE(parse_vcsa(bytes.substr(0, 100)));
  EXPECT_FALSE(parse_vcsa("\x19"));
}

}  // namespace
}  // namespace kt
