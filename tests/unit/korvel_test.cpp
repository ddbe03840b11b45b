/*
 * Tests the korvel menu program end to end on a simulated machine. Each test uses run_korvel_on to
 * load a screen, a command tail and timed keys, then runs korvel and checks four things: the exit
 * status, the screen cell for cell, and the cursor's position and shape afterwards. The cases
 * cover the drawn window on colour and monochrome adapters, how words become options or
 * selections, the restore and clear options, the usage screen, input read from a redirected stdin,
 * and numbers that cannot be converted.
 */
#include <gtest/gtest.h>

#include "menu/korvel.hpp"
#include "tests/unit/harness.hpp"
#include "tests/unit/screen_grid.hpp"

namespace kt::test {
namespace {

using namespace sim_keys;

// The cursor shape set before every run; the tests expect it back unchanged whatever way korvel
// ends.
constexpr uint16_t kStartShape = 0x0607;

// What a run leaves behind: the status the simulator's run returned, a snapshot of the screen, and
// the cursor as korvel left it.
struct Outcome {
  int status;
  Grid screen;
  CursorPos cursor;
  uint16_t shape;
};

// Runs korvel with `tail` over `before`, the cursor at row 13 column 41,
// the keys pressed 100 ms apart.
Outcome run_korvel_on(Harness& h, const std::string& tail, const std::vector<uint16_t>& keys,
                      const Grid& before = Grid::pattern()) {
  before.load_into(h.sim);
  // Positions here are 0-based, so {12, 40} is the row 13, column 41 of the comment above.
  h.sim.pc().set_cursor({12, 40});
  h.sim.pc().set_cursor_shape(kStartShape);
  h.sim.set_tail(tail);
  // Key i arrives at now + 100 * (i + 1) ms, so {kDown, kEnter} lands at +100 and +200 ms.
  for (size_t i = 0; i < keys.size(); ++i) h.sim.add_key(h.sim.now_ms() + 100 * (i + 1), keys[i]);
  int status = h.sim.run([](Machine& m) { run_korvel(m); });
  return {status, Grid::of(h.sim), h.sim.pc().cursor(), h.sim.pc().cursor_shape()};
}

// Gives width + 2 characters: for example line(a, b, 5, c) is a, five b's, then c.
std::string line(char left, char fill, int width, char right) {
  return std::string(1, left) + std::string(static_cast<size_t>(width), fill) + std::string(1, right);
}

// The screen after "10 5 red green /tcolour", Down and Enter over the
// pattern: the window in `normal`, the bar on GREEN in `bar`, the shadow 01h.
Grid colour_menu_over_pattern(uint8_t normal, uint8_t bar) {
  // Starts from the pattern, so any cell outside the window and its shadow must stay as it was.
  // The tail's column 10 puts the left border in column 9, and the interior is " GREEN " plus one
  // blank column, 8 wide, which "[COLOUR]" fills exactly.
  Grid expected = Grid::pattern();
  expected.paint(5, 9, "\xDA[COLOUR]\xBF", normal)
      .paint(6, 9, "\xB3 RED    \xB3", normal)
      .paint(7, 9, "\xB3", normal)
      .paint(7, 10, " GREEN ", bar)  // the bar stays on the picked line
      .paint(7, 17, " \xB3", normal)
      .paint(8, 9, line('\xC0', '\xC4', 8, '\xD9'), normal)
      .paint(9, 7, std::string(10, '\xB0'), 0x01);
  // The shadow is two columns wide on the left, at columns 7 and 8 of rows 6 to 8, and one row
  // below, at row 9 from column 7.
  for (int row = 6; row <= 8; ++row) expected.paint(row, 7, "\xB0\xB0", 0x01);
  return expected;
}

// The green scheme on a colour adapter; on a monochrome one, where 20h and
// 02h look alike, the grey scheme, whose bar shows in reverse video.
TEST(Korvel, TypicalRequestDrawsTheMenuCellForCell) {
  const struct {
    bool mono;
    uint8_t normal, bar;
  } adapters[] = {{false, 0x20, 0x02}, {true, 0x07, 0x70}};
  for (const auto& adapter : adapters) {
    Harness h;
    h.sim.pc().set_mono(adapter.mono);
    Outcome out = run_korvel_on(h, "10 5 red green /tcolour", {kDown, kEnter});
    // Down moves the bar from RED to GREEN, the second line, so the status is 2.
    EXPECT_EQ(out.status, 2);
    EXPECT_EQ(colour_menu_over_pattern(adapter.normal, adapter.bar).differences(out.screen), "") << adapter.mono;
    // After a pick the cursor goes to 0,0, not back to where it started at 12,40.
    EXPECT_EQ(out.cursor.row, 0);
    EXPECT_EQ(out.cursor.column, 0);
    EXPECT_EQ(out.shape, kStartShape);
  }
}

// base_row is the top border's row and column the first interior column; the border itself is read
// from column - 1.
struct MenuCase {
  std::string tail;
  std::vector<uint16_t> keys;
  int status;
  int base_row;
  int column;
  std::string top_border;
  std::vector<std::string> lines;
};

TEST(Korvel, OptionsAndSelections) {
  const std::string plain5 = line('\xDA', '\xC4', 5, '\xBF');
  const std::string plain6 = line('\xDA', '\xC4', 6, '\xBF');
  const MenuCase cases[] = {
      {"10 5 RED GREEN BLUE", {kDown, kEnter}, 2, 5, 10, line('\xDA', '\xC4', 8, '\xBF'),
       {" RED   ", " GREEN ", " BLUE  "}},
      {"10 5 RED GREEN BLUE", {kDown, kEsc}, 0, 5, 10, line('\xDA', '\xC4', 8, '\xBF'),
       {" RED   ", " GREEN ", " BLUE  "}},
      {"10 5 /CX B", {kEnter}, 1, 5, 10, plain6, {" /CX ", " B   "}},
      {"10 5 /X /T", {kEnter}, 1, 5, 10, plain5, {" /X "}},
      {"10 5 AB/TX YES", {kEnter}, 1, 5, 10, "\xDA[/TX]\xC4\xBF", {" YES "}},
      {"10 5 /T YES NO", {kEnter}, 1, 5, 10, plain6, {" YES ", " NO  "}},
      {"10 5 /TONE YES /TTWO", {kEnter}, 1, 5, 10, "\xDA[TWO]\xC4\xBF", {" YES "}},
      {"10 5 /tsmall yes /x", {kEnter}, 1, 5, 10, "\xDA[SMAL]\xBF", {" YES ", " /X  "}},
      {"4 2 A B C D E F G H I J", {kUp, kEnter}, 8, 2, 4, plain5,
       {" A  ", " B  ", " C  ", " D  ", " E  ", " F  ", " G  ", " H  "}},
      {"7.5 6.5 AB CD", {kEnter}, 1, 6, 8, plain5, {" AB ", " CD "}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.tail);
    Harness h;
    Outcome out = run_korvel_on(h, c.tail, c.keys);
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(out.screen.text(c.base_row, c.column - 1, static_cast<int>(c.top_border.size())), c.top_border);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const int row = c.base_row + 1 + static_cast<int>(i);
      EXPECT_EQ(out.screen.text(row, c.column, static_cast<int>(c.lines[i].size())), c.lines[i]);
    }
    const int bottom = c.base_row + 1 + static_cast<int>(c.lines.size());
    // Only the bottom border's first cell is checked, to confirm the interior ends after exactly
    // lines.size() rows.
    EXPECT_EQ(out.screen.text(bottom, c.column - 1, 1), "\xC0");
  }
}

TEST(Korvel, RestoreOptionPutsBackTheScreenAsFound) {
  const std::tuple<std::string, std::vector<uint16_t>, int> cases[] = {
      {"10 5 red green /tcolour /r", {kDown, kEnter}, 2},
      {"10 5 /C /R", {kEsc}, 0},  // an empty menu; the clear is undone too
      {"10 5 /C X /R", {kEnter}, 1},
      {"10 5 A/RB X Y", {kUp, kEnter}, 2},
      {"10 5 /TRUN/REPORT X Y", {kUp, kEnter}, 2},
  };
  for (const auto& [tail, keys, status] : cases) {
    SCOPED_TRACE(tail);
    Harness h;
    Outcome out = run_korvel_on(h, tail, keys);
    EXPECT_EQ(out.status, status);
    // The machine learns of the restore before anything is painted (at a wait).
    EXPECT_TRUE(h.sim.restore_announced());
    // Zero waits means the restore was announced before the first wait of the run.
    EXPECT_EQ(h.sim.waits_before_restore_announced(), 0u);
    EXPECT_EQ(Grid::pattern().differences(out.screen), "");
    EXPECT_EQ(out.cursor.row, 0);
    EXPECT_EQ(out.cursor.column, 0);
    EXPECT_EQ(out.shape, kStartShape);
  }
}

TEST(Korvel, ClearOptionLeavesOnlyTheMenu) {
  Harness h;
  Outcome out = run_korvel_on(h, "10 5 /c X Y", {kEnter});
  EXPECT_EQ(out.status, 1);
  EXPECT_FALSE(h.sim.restore_announced());  // the menu stays: drawn where the user looks
  // Every cell outside the menu must be blank, which shows the clear took place.
  Grid expected;  // blank in 07h
  // X is padded to four characters; its bar cells use 02h over the window's 20h.
  expected.paint(5, 9, line('\xDA', '\xC4', 5, '\xBF'), 0x20)
      .paint(6, 9, "\xB3 X   \xB3", 0x20)
      .paint(6, 10, " X  ", 0x02)
      .paint(7, 9, "\xB3 Y   \xB3", 0x20)
      .paint(8, 9, line('\xC0', '\xC4', 5, '\xD9'), 0x20)
      .paint(9, 7, std::string(7, '\xB0'), 0x01);
  for (int row = 6; row <= 8; ++row) expected.paint(row, 7, "\xB0\xB0", 0x01);
  EXPECT_EQ(expected.differences(out.screen), "");
  EXPECT_EQ(out.cursor.row, 0);
  EXPECT_EQ(out.cursor.column, 0);
}

TEST(Korvel, FewerThanFourWordsShowTheUsageScreen) {
  const char* const usage[] = {
      "",
      "Korvel v1.0   Pop-up Menu Program",
      "Usage: Korvel  Row, Col, Selection(s)... [/T<title> /R /C]",
      "",
      " Selection(s) - This is a list of menu selections",
      "    separated by spaces that will appear in the menu.",
      " Row - The row of the upper left corner of the menu.",
      " Col - The column of the upper left corner of the menu.",
      " /T<title> - the optional title for the menu",
      " /R - Restore the original screen on exit.",
      " /C - Clear screen before displaying menu.",
  };
  // "10 5 A" has only three words, and "/C /R /TX" counts as none, since options are not counted
  // among the four.
  for (const char* tail : {"", "10", "10 5 A", "/C /R /TX"}) {
    SCOPED_TRACE(tail);
    Harness h;
    h.sim.add_key(kEnter);  // waiting from the start
    Outcome out = run_korvel_on(h, tail, {});
    EXPECT_EQ(out.status, 0);
    Grid expected;
    for (int i = 0; i < 11; ++i) expected.paint(i + 1, 1, usage[i], 0x07);
    EXPECT_EQ(expected.differences(out.screen), "");
    // Eleven lines are printed from row 1, which leaves the cursor on row 11.
    EXPECT_EQ(out.cursor.row, 11);  // the line below the last one
    EXPECT_EQ(out.cursor.column, 0);
    EXPECT_EQ(out.shape, kStartShape);
    EXPECT_TRUE(h.sim.key_ready());  // no key was read
  }
}

TEST(Korvel, RedirectedInputPicksWithCrAndEsc) {
  const std::tuple<std::string, int, bool> cases[] = {
      {"\r", 1, true},
      {"\x1b", 0, true},
      {std::string("\0P", 2) + "q \n\r", 1, true},
      {"", 0, false},    // end of input: the program ends there, no restore
      {"ab", 0, false},
  };
  for (const auto& [input, status, restored] : cases) {
    // Traced by size only, because the inputs hold NUL and control bytes.
    SCOPED_TRACE(testing::Message() << input.size() << " bytes");
    Harness h;
    h.sim.redirect_stdin(input);
    Outcome out = run_korvel_on(h, "10 5 X Y /R", {});
    EXPECT_EQ(out.status, status);
    // The screen equals the pattern only when the restore ran; end of input skips it.
    EXPECT_EQ(Grid::pattern().differences(out.screen).empty(), restored);
    EXPECT_EQ(out.shape, kStartShape);
  }
}

TEST(Korvel, NumbersThatCannotBeConvertedEndWithTheReport) {
  const std::pair<std::string, std::string> cases[] = {
      {"40000 5 X Y", "Overflow in module KORVEL  "},
      {"10 32767.5 X Y", "Overflow in module KORVEL  "},
      {"1.5% 5 X Y", "Type mismatch in module KORVEL  "},
  };
  for (const auto& [tail, report] : cases) {
    SCOPED_TRACE(tail);
    Harness h;
    // Captures the printed report so that h.report() can search it.
    h.sim.redirect_stdout();
    Outcome out = run_korvel_on(h, tail, {kEnter});
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(h.report().find(report), std::string::npos) << h.report();
  }
}

}  // namespace
}  // namespace kt::test
