#include "machine/terminal/screen_report.hpp"

#include <gtest/gtest.h>

namespace kt {
namespace {

// What tmux 3.3a gave for two printed lines (default colours, red, bold bright
// yellow on blue, a 256-colour orange, an RGB green, reverse video, box
// drawing, a wide character, blink, and blanks on green).
const char kCapture[] =
    "plain \x1b[31mred\x1b[39m \x1b[1m\x1b[93m\x1b[44mbold\x1b[0m\x1b[39m\x1b[49m "
    "\x1b[38;5;208mor\x1b[38;2;10;200;10mgr\x1b[39m \x1b[7mrev\x1b[0m\x1b[39m\x1b[49m "
    "\xe2\x95\x94\xe2\x95\x90\xc3\xbc \xe6\x97\xa5x \x1b[5mbl\n"
    "\x1b[0m\x1b[39m\x1b[42m  \n"
    "\n";

TEST(ScreenReport, TmuxCaptureBecomesCells) {
  const ScreenContents cells = parse_tmux_capture(kCapture);
  ASSERT_EQ(cells.size(), 2000u);
  const std::pair<int, uint16_t> cases[] = {
      {0, 0x0770},          // p in the default colours: 07h
      {6, 0x0472},          // r in ANSI red: PC red 4
      {10, 0x1E62},         // b: bright yellow (93) on blue (44)
      {15, 0x066F},         // o: 256-colour 208 (orange) nearest is brown
      {17, 0x0267},         // g: RGB 10,200,10 nearest is green
      {20, 0x7072},         // r in reverse video
      {24, 0x07C9},         // ╔
      {25, 0x07CD},         // ═
      {26, 0x0781},         // ü
      {28, 0x073F}, {29, 0x073F},  // 日 has no form and takes two cells
      {30, 0x0778},         // x
      {32, 0x8762},         // b blinking
      {34, 0x0720},         // past the end of the line
      {80, 0x2720}, {81, 0x2720}, {82, 0x0720},  // blanks on green, then nothing
      {1999, 0x0720},
  };
  for (const auto& [at, cell] : cases) EXPECT_EQ(cells[at], cell) << "cell " << at;
}

TEST(ScreenReport, ColoursOutOfRangeAreHeldAtTheirLimits) {
  // RGB components past 255 are full intensity; numbers too long for an int are held.
  const ScreenContents cells =
      parse_tmux_capture("\x1b[38;2;99999;0;0mr\x1b[48;2;0;4294967297;0mg\x1b[38;5;99999999999mx\x1b[0;9999999999m.");
  EXPECT_EQ(cells[0], 0x0472);  // red: 255, 0, 0
  EXPECT_EQ(cells[1], 0x2467);  // on green: 0, 255, 0
  EXPECT_EQ(cells[2], 0x2F78);  // 256-colour 255 (light grey 238): white
  EXPECT_EQ(cells[3], 0x072E);  // reset; an unknown code is ignored
}

TEST(ScreenReport, VcsaGivesTheTopLeftCells) {
  std::string bytes = {2, 90, 0, 0};  // 2 rows of 90 columns
  for (int i = 0; i < 180; ++i) bytes += {static_cast<char>('a' + i % 26), static_cast<char>(i < 90 ? 0x1F : 0x4E)};
  const std::optional<ScreenContents> cells = parse_vcsa(bytes);
  ASSERT_TRUE(cells);
  EXPECT_EQ((*cells)[0], 0x1F61);
  EXPECT_EQ((*cells)[79], 0x1F61 + 79 % 26);
  EXPECT_EQ((*cells)[80], 0x4E61 + 90 % 26);
  EXPECT_EQ((*cells)[160], 0x0720);
  EXPECT_FALSE(parse_vcsa(bytes.substr(0, 100)));
  EXPECT_FALSE(parse_vcsa("\x19"));
}

}  // namespace
}  // namespace kt
