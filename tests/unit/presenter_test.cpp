#include "machine/terminal/presenter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/unit/adapter_page.hpp"
#include "tests/unit/shown_cell.hpp"
#include "tests/unit/vt_grid.hpp"

namespace kt::test {
namespace {

// The user's text: a different line on every row, across the whole width.
std::string user_line(int row, int columns) {
  std::string line;
  while (static_cast<int>(line.size()) < columns) line += "user" + std::to_string(row) + " ";
  return line.substr(0, static_cast<size_t>(columns));
}

// The adapter cell that stands for the user's text at (row, column).
uint16_t user_cell(int row, int column) { return static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(user_line(row, 80)[column])); }

// The same text as a terminal that can report it gives it: in its own colours.
Backdrop user_backdrop(int rows, int columns) {
  Backdrop backdrop(rows, columns);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const char c = user_line(row, columns)[column];
      backdrop.set(row, column, {BackdropCell::Kind::kNarrow, 0, user_cell(row, column % 80), std::string(1, c)});
    }
  return backdrop;
}

// An adapter, its presenter and a terminal that shows the user's text.
struct Screen {
  EmulatedPc pc;
  Presenter presenter{pc};
  VtGrid vt;

  explicit Screen(int rows = 25, int columns = 80, bool reported = false) : vt(rows, columns) {
    for (int row = 0; row < rows; ++row) vt.write(row, 0, user_line(row, columns));
    presenter.start({rows, columns}, reported ? user_backdrop(rows, columns) : Backdrop{});
  }

  void put(int row, int column, const std::string& text, uint8_t attribute) {
    put_text(pc, row, column, text, attribute);
  }
  std::vector<uint16_t> page() const { return page_cells(pc); }
  void set_page(const std::vector<uint16_t>& cells) { set_page_cells(pc, cells); }
  void draw_menu() { draw_test_menu(pc); }

  std::string show() {
    std::string bytes = presenter.frame();
    vt.feed(bytes);
    return bytes;
  }
  std::string hand_over() {
    std::string bytes = presenter.hand_over();
    vt.feed(bytes);
    return bytes;
  }

  // Every cell within rows x columns shows the adapter's cell, or the user's
  // text where the adapter holds its start value.
  void expect_program_over_user(int rows, int columns, bool reported = false) const {
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        const uint16_t cell = pc.cell(row, column);
        const bool transparent = cell == (reported ? user_cell(row, column) : 0);
        const VtCell want =
            transparent ? VtCell{static_cast<char32_t>(user_line(row, vt.columns())[column])} : shown_as(cell);
        if (transparent && reported) continue;  // either the user's text or its report
        ASSERT_EQ(vt.at(row, column), want) << "row " << row << " column " << column;
      }
  }
};

TEST(Presenter, SendsOnlyTheCellsThatChanged) {
  Screen s;
  s.put(2, 5, "HELLO", 0x1E);
  s.put(24, 70, "bottom", 0x70);
  s.show();
  s.expect_program_over_user(25, 80);
  EXPECT_EQ(s.show(), "");  // nothing changed, nothing sent

  // Mark what the terminal shows: only the changed cell may replace a mark.
  for (int row = 0; row < 25; ++row) s.vt.write(row, 0, std::string(80, '#'));
  s.put(2, 6, "A", 0x1E);
  s.put(24, 75, "m", 0x70);  // the same value again: no change
  s.show();
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column)
      EXPECT_EQ(s.vt.at(row, column).ch, row == 2 && column == 6 ? U'A' : U'#') << row << "," << column;
  EXPECT_EQ(s.vt.errors(), "");
}

TEST(Presenter, ShortRunsBetweenChangesAreRewrittenButNeverTransparentCells) {
  for (bool reported : {false, true}) {
    SCOPED_TRACE(reported ? "reported" : "not reported");
    Screen s(25, 80, reported);
    const VtCell user = s.vt.at(0, 11);
    s.put(0, 72, "12:34:56", 0x07);
    s.put(0, 10, "a", 0x07);  // column 11 keeps its start value
    s.put(0, 12, "b", 0x07);
    s.show();
    s.put(0, 72, "12:35:57", 0x07);
    s.put(0, 10, "c", 0x07);
    s.put(0, 12, "d", 0x07);
    const std::string bytes = s.show();
    EXPECT_EQ(s.vt.row_text(0).substr(72), "12:35:57");
    EXPECT_EQ(s.vt.at(0, 10).ch, U'c');
    EXPECT_EQ(s.vt.at(0, 11), user);
    EXPECT_EQ(s.vt.at(0, 12).ch, U'd');
    // From the cursor at the top left: CUF 10, c, CUF, d, CUF 63, 5, :5 again
    // (cheaper than CUF 2), 7, CR back to the cursor.
    EXPECT_LE(bytes.size(), 5 + 1 + 3 + 1 + 5 + 1 + 2 + 1 + 1u);
  }
}

TEST(Presenter, ColoursSwapRedAndBlueUseBrightCodesAndBlink) {
  // One cell after the other, so each colour is reached from the one before.
  const uint8_t attributes[] = {0x07, 0x01, 0x04, 0x02, 0x06, 0x03, 0x05, 0x08, 0x09, 0x0C, 0x0E, 0x0F, 0x1E,
                                0x4F, 0x9F, 0x1F, 0xF0, 0x70, 0x20, 0x02, 0xC4, 0x5D, 0x87, 0x00, 0x07};
  Screen s;
  int column = 0;
  for (uint8_t attribute : attributes) s.put(3, column++, "x", attribute);
  s.show();
  column = 0;
  for (uint8_t attribute : attributes)
    EXPECT_EQ(s.vt.at(3, column++), shown_as(static_cast<uint16_t>('x' | attribute << 8))) << std::hex << int{attribute};
  EXPECT_EQ(s.vt.at(3, 0).fg, 39);  // 07h: the terminal's own colours
  EXPECT_EQ(s.vt.at(3, 23).fg, 30);  // black stays black
  EXPECT_EQ(s.vt.errors(), "");
}

TEST(Presenter, WritesCodePage437Glyphs) {
  const std::pair<uint8_t, char32_t> glyphs[] = {
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xB3, U'│'}, {0xC5, U'┼'}, {0xB0, U'░'}, {0xB1, U'▒'},
      {0xB2, U'▓'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0x01, U'☺'}, {0x0F, U'☼'}, {0x7F, U'⌂'}, {0x1A, U'→'},
      {0x81, U'ü'}, {0xE1, U'ß'}, {0x9C, U'£'}, {0x00, U' '}, {'A', U'A'},
  };
  Screen s;
  int column = 0;
  for (const auto& [byte, glyph] : glyphs) s.put(0, column++, std::string(1, static_cast<char>(byte)), 0x07);
  s.show();
  column = 0;
  for (const auto& [byte, glyph] : glyphs) EXPECT_EQ(s.vt.at(0, column++).ch, glyph) << std::hex << int{byte};
}

TEST(Presenter, CellsAtTheirStartValueAreNeverPainted) {
  for (bool reported : {false, true}) {
    Screen s(25, 80, reported);
    s.draw_menu();
    const uint16_t start = reported ? user_cell(12, 40) : 0x0000;
    s.pc.poke16(kColourSeg, 2 * (12 * 80 + 40), start);  // written, but its start value
    s.show();
    s.expect_program_over_user(25, 80, reported);
    for (int row : {0, 3, 8, 12, 24}) EXPECT_EQ(s.vt.row_text(row), user_line(row, 80)) << reported;
  }
}

TEST(Presenter, CellChangedBackIsRepaintedFromTheReportedContents) {
  Screen s(25, 80, true);
  const std::vector<uint16_t> start = s.page();
  s.put(10, 10, "XYZ", 0x4F);
  s.show();
  EXPECT_EQ(s.vt.at(10, 11), shown_as(0x4F59));
  s.set_page(start);
  s.show();
  for (int column = 10; column < 13; ++column) EXPECT_EQ(s.vt.at(10, column), shown_as(start[10 * 80 + column]));
}

TEST(Presenter, ScrollMovesTheUsersTextWithTheRegion) {
  struct Case {
    int top, bottom, lines;
  };
  for (const Case& c : {Case{0, 23, 1}, Case{0, 24, 3}, Case{5, 10, 2}, Case{0, 23, 30}}) {
    Screen s;
    s.put(c.top, 0, "program", 0x0A);
    s.show();
    s.pc.scroll_up(c.top, 0, c.bottom, 79, c.lines, 0x07);
    s.presenter.note_scroll(c.top, c.bottom, c.lines);
    s.show();
    const int lines = std::min(c.lines, c.bottom - c.top + 1);
    for (int row = 0; row < 25; ++row) {
      SCOPED_TRACE(testing::Message() << "scroll " << c.top << ".." << c.bottom << " by " << c.lines << ", row " << row);
      const bool blank = row > c.bottom - lines && row <= c.bottom;
      std::string want = user_line(row >= c.top && row <= c.bottom ? row + lines : row, 80);
      EXPECT_EQ(s.vt.row_text(row), blank ? std::string(80, ' ') : want);
      if (blank) {
        EXPECT_EQ(s.vt.at(row, 79), shown_as(0x0720));
      }
    }
    EXPECT_EQ(s.vt.errors(), "");
  }
}

TEST(Presenter, SeveralScrollsBeforeAFrameAddUp) {
  Screen s;
  s.put(23, 0, std::string(80, ' '), 0x1F);  // a blank row that moves up
  s.show();
  for (int i = 0; i < 3; ++i) {
    s.pc.scroll_up(0, 0, 23, 79, 1, 0x1F);
    s.presenter.note_scroll(0, 23, 1);
  }
  s.show();
  EXPECT_EQ(s.vt.row_text(0), user_line(3, 80));
  EXPECT_EQ(s.vt.row_text(19), user_line(22, 80));
  for (int row = 20; row < 24; ++row)
    for (int column = 0; column < 80; ++column) ASSERT_EQ(s.vt.at(row, column), shown_as(0x1F20)) << row;
  EXPECT_EQ(s.vt.row_text(24), user_line(24, 80));
}

// A screen to be put back: on the alternate screen when the terminal has
// one, the reported contents painted there as the background; else on the
// main screen, where the cells given back are painted from the report, or
// become blanks where nothing was reported. A screen not put back stays,
// with the program's picture.
TEST(Presenter, ScreenToBePutBackIsDrawnWhereTheRestoreCanBeExact) {
  struct Case {
    bool reported, alternate, restored;
  };
  const Case cases[] = {{false, true, true}, {false, true, false},  {true, true, true},  {true, true, false},
                        {false, false, true}, {false, false, false}, {true, false, true}, {true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reported " << c.reported << ", alternate screen " << c.alternate
                                    << ", restored " << c.restored);
    Screen s(25, 80, c.reported);
    s.put(0, 0, "before", 0x87);  // painted on the main screen before the announcement
    s.show();
    const std::vector<VtCell> before = s.vt.cells();
    s.presenter.restore_will_follow(c.alternate);
    const std::vector<uint16_t> saved = s.page();
    s.draw_menu();
    s.show();
    const bool on_alternate = c.alternate;
    ASSERT_EQ(s.vt.alternate(), on_alternate);
    EXPECT_EQ(s.vt.at(5, 11), shown_as(0x0252));  // the bar's R
    EXPECT_EQ(s.vt.at(20, 0), on_alternate && !c.reported ? VtCell{} : VtCell{U'u'}) << "behind the menu";
    s.put(6, 10, " GREEN ", 0x02);  // the bar moves
    s.put(5, 10, " RED   ", 0x20);
    s.show();
    if (on_alternate) {
      // A scroll on the alternate screen, not yet shown: it must not move the main screen.
      s.pc.scroll_up(20, 0, 22, 79, 1, 0x07);
      s.presenter.note_scroll(20, 22, 1);
    }
    if (c.restored) s.set_page(saved);
    s.hand_over();
    ASSERT_FALSE(s.vt.alternate());
    EXPECT_TRUE(s.vt.cursor_visible());
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const VtCell& cell = s.vt.at(row, column);
        const VtCell& was = before[row * 80 + column];
        const bool menu = row >= 4 && row <= 7 && column >= 9 && column <= 17;
        const uint16_t now = s.pc.cell(row, column);
        const bool program = now != (c.reported ? user_cell(row, column) : 0);
        if (!c.restored && program) {
          EXPECT_EQ(cell, shown_as(now)) << row << "," << column;
        } else if (c.restored && menu && !c.alternate && !c.reported) {
          EXPECT_EQ(cell, shown_as(0x0720)) << row << "," << column;  // not to be given back: a blank
        } else {
          EXPECT_EQ(cell, was) << row << "," << column;
        }
      }
    }
    EXPECT_EQ(s.vt.errors(), "");
  }
}

TEST(Presenter, HandOverOnTheMainScreenPlacesAndShowsTheCursor) {
  Screen s;
  s.pc.set_cursor_shape(0x2607);
  s.pc.set_cursor({7, 3});
  s.put(7, 0, "abc", 0x07);
  s.show();
  EXPECT_FALSE(s.vt.cursor_visible());
  s.put(7, 3, "d", 0x07);
  s.hand_over();
  EXPECT_FALSE(s.vt.alternate());
  EXPECT_TRUE(s.vt.cursor_visible());
  EXPECT_EQ(s.vt.cursor_row(), 7);
  EXPECT_EQ(s.vt.cursor_column(), 3);
  EXPECT_EQ(s.vt.row_text(7).substr(0, 5), "abcd" + user_line(7, 80).substr(4, 1));
}

TEST(Presenter, CursorFollowsTheAdapterAndIsSentOnlyWhenItChanges) {
  Screen s;
  s.pc.set_cursor({3, 7});
  s.show();
  EXPECT_TRUE(s.vt.cursor_visible());
  EXPECT_EQ(s.vt.cursor_row(), 3);
  EXPECT_EQ(s.vt.cursor_column(), 7);
  EXPECT_EQ(s.show(), "");
  // Painting moves the terminal's cursor: it comes back, also from just
  // right of it and from the last column.
  for (const auto& [row, column] : {std::pair{10, 0}, std::pair{3, 8}, std::pair{3, 79}}) {
    s.put(row, column, "t", 0x07);
    s.show();
    EXPECT_EQ(s.vt.cursor_row(), 3);
    EXPECT_EQ(s.vt.cursor_column(), 7);
  }
  s.pc.set_cursor_shape(0x2000 | 0x0607);
  s.show();
  EXPECT_FALSE(s.vt.cursor_visible());
  s.pc.set_cursor({20, 0});  // a hidden cursor is not moved
  EXPECT_EQ(s.show(), "");
  s.pc.set_cursor_shape(0x0607);
  s.show();
  EXPECT_TRUE(s.vt.cursor_visible());
  EXPECT_EQ(s.vt.cursor_row(), 20);
  EXPECT_EQ(s.vt.cursor_column(), 0);
}

TEST(Presenter, SmallTerminalGetsOnlyWhatFits) {
  Screen s(20, 60);
  for (int row = 0; row < 25; ++row) s.put(row, 0, std::string(80, static_cast<char>('A' + row)), 0x1F);
  s.pc.set_cursor({24, 79});
  s.show();
  s.expect_program_over_user(20, 60);
  s.pc.scroll_up(0, 0, 23, 79, 1, 0x07);
  s.presenter.note_scroll(0, 23, 1);
  s.show();
  s.expect_program_over_user(20, 60);
  s.presenter.resize({10, 30});
  s.put(9, 29, "!", 0x1F);
  s.show();
  EXPECT_EQ(s.vt.at(9, 29).ch, U'!');
  EXPECT_EQ(s.vt.errors(), "");
  EXPECT_EQ(s.vt.cursor_row(), 9);
  EXPECT_EQ(s.vt.cursor_column(), 29);
}

// Terminals that rewrap lines on a resize move cells: after one, all the
// program shows is painted again in one frame, the reported text too, and
// where the program owns the whole screen the stray copies are cleared.
TEST(Presenter, ResizeRepaintsAllTheProgramShows) {
  struct Case {
    bool reported, cleared;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message() << "reported " << c.reported << ", cleared " << c.cleared);
    Screen s(25, 80, c.reported);
    if (c.cleared) {
      s.pc.scroll_up(0, 0, 24, 79, 0, 0x07);
      s.presenter.note_clear(0x07);
    }
    s.presenter.resize({20, 60});
    s.draw_menu();
    s.show();
    s.presenter.resize({25, 80});
    for (int row = 0; row < 25; ++row) s.vt.write(row, 0, std::string(80, '#'));  // what a rewrap left
    s.show();
    for (int row = 0; row < 25; ++row)
      for (int column = 0; column < 80; ++column) {
        const uint16_t cell = s.pc.cell(row, column);
        const bool program = cell != 0 && (!c.reported || cell != user_cell(row, column));
        if (program || c.reported) {
          ASSERT_TRUE(looks_alike(s.vt.at(row, column), shown_as(cell))) << row << "," << column;
        } else {
          ASSERT_EQ(s.vt.at(row, column).ch, U'#') << row << "," << column;  // the user's, wherever it went
        }
      }
    EXPECT_EQ(s.vt.errors(), "");
  }
}

TEST(Presenter, LargeTerminalKeepsEverythingBeyond80By25) {
  Screen s(30, 100);
  for (int row = 0; row < 25; ++row) s.put(row, 0, std::string(80, '*'), 0x07);
  s.show();
  s.expect_program_over_user(25, 80);
  for (int row = 0; row < 30; ++row)
    EXPECT_EQ(s.vt.row_text(row).substr(row < 25 ? 80 : 0), user_line(row, 100).substr(row < 25 ? 80 : 0)) << row;
  EXPECT_EQ(s.vt.errors(), "");
}

TEST(Presenter, AfterAChildTheTerminalsContentsAreLeftAlone) {
  Screen s;
  s.presenter.restore_will_follow(true);
  s.put(0, 0, "program", 0x07);
  s.show();
  s.hand_over();
  s.vt.write(0, 0, "child output");
  s.presenter.start({25, 80});
  EXPECT_EQ(s.pc.cell(0, 0), 0x0000);
  EXPECT_EQ(s.pc.cell(24, 79), 0x0000);
  s.show();
  EXPECT_FALSE(s.vt.alternate());  // the child's output is what the program works over now
  EXPECT_EQ(s.vt.row_text(0).substr(0, 12), "child output");
  s.put(1, 0, "Z", 0x07);
  s.show();
  EXPECT_EQ(s.vt.at(1, 0), shown_as(0x075A));
  EXPECT_EQ(s.vt.row_text(0).substr(0, 12), "child output");
}

// A stop hands the shell its screen and the cursor where it left it; the
// resume paints all the program shows again.
TEST(Presenter, StopGivesTheShellItsScreenAndRetakeRepaints) {
  struct Case {
    bool reported, restore;
  };
  for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "reported " << c.reported << ", restore " << c.restore);
    Screen s(25, 80, c.reported);
    s.vt.feed("\x1b[13;41H");  // where the shell left the cursor
    const std::vector<VtCell> before = s.vt.cells();
    if (c.restore) s.presenter.restore_will_follow(true);
    s.pc.set_cursor_shape(kCursorHidden);
    s.draw_menu();
    s.show();
    s.vt.feed(s.presenter.give_back_for_stop());
    EXPECT_FALSE(s.vt.alternate());
    EXPECT_TRUE(s.vt.cursor_visible());
    EXPECT_EQ(s.vt.cursor_row(), 12);
    EXPECT_EQ(s.vt.cursor_column(), 40);
    if (c.restore) {
      EXPECT_EQ(s.vt.cells(), before);  // the alternate screen left
    } else if (c.reported) {
      EXPECT_EQ(s.vt.row_text(5), user_line(5, 80));  // painted back from the report
    } else {
      EXPECT_EQ(s.vt.at(5, 11), shown_as(0x0720));  // nothing to give back: the menu blanked
      EXPECT_EQ(s.vt.row_text(20), user_line(20, 80));
    }
    // The shell writes over the main screen while the program is stopped.
    for (int row = 0; row < 25; ++row) s.vt.write(row, 0, std::string(80, '$'));
    s.vt.feed(s.presenter.retake());
    EXPECT_EQ(s.vt.alternate(), c.restore);
    EXPECT_EQ(s.vt.at(5, 11), shown_as(0x0252));
    EXPECT_EQ(s.vt.at(4, 9), shown_as(0x20DA));
    const char32_t reported = static_cast<char32_t>(user_line(12, 80)[40]);
    EXPECT_EQ(s.vt.at(12, 40).ch, c.restore ? U' ' : c.reported ? reported : U'$');
    EXPECT_EQ(s.vt.errors(), "");
  }
}

// A stop that comes after a clear of the page but before it was shown: taking
// the terminal back clears all of it, beyond 80 x 25 too.
TEST(Presenter, ClearNotYetShownAtAStopIsDoneOnRetake) {
  Screen s(40, 100);
  s.pc.scroll_up(0, 0, 24, 79, 0, 0x07);
  s.presenter.note_clear(0x07);
  s.vt.feed(s.presenter.give_back_for_stop());
  for (int row = 0; row < 40; ++row) s.vt.write(row, 0, std::string(100, '$'));
  s.put(0, 0, "menu", 0x20);
  s.vt.feed(s.presenter.retake());
  EXPECT_EQ(s.vt.at(0, 0), shown_as(0x206D));
  for (int row = 1; row < 40; ++row) EXPECT_EQ(s.vt.row_text(row), std::string(100, ' ')) << row;
  EXPECT_EQ(s.vt.errors(), "");
}

// A program that prints keeps its lines and its cursor on a stop.
TEST(Presenter, StopOfAPrintingProgramLeavesItsLinesAndCursor) {
  Screen s(25, 80, true);
  s.presenter.note_text_cursor();
  s.put(3, 0, "printed", 0x07);
  s.pc.set_cursor({4, 0});
  s.show();
  s.vt.feed(s.presenter.give_back_for_stop());
  EXPECT_EQ(s.vt.row_text(3).substr(0, 7), "printed");
  EXPECT_EQ(s.vt.cursor_row(), 4);
  EXPECT_EQ(s.vt.cursor_column(), 0);
}

// A blank of the whole page clears the whole terminal, 100 x 40 here. The
// first clear of the main screen scrolls the rows in use off the top into
// the scroll-back (the user's lines down to the last one, which a read-back
// of the screen shows, or the shell's cursor; every row where nothing tells;
// and the program's lines drawn so far), then erases the rest with ED 1,
// which no terminal keeps, in the clear's colours. ED 2 would be kept whole
// by some terminals, blank rows too, and dropped by others. Where the screen
// read back is painted again at the end (/R on the main screen) nothing
// scrolls; a later clear does not scroll again.
TEST(Presenter, FirstClearScrollsTheRowsInUseIntoTheScrollBack) {
  constexpr int kNoAnswer = -1;  // the terminal was asked and did not say
  constexpr int kNotAsked = -2;
  struct Case {
    const char* name;
    bool reported;
    int cursor_row, cursor_column;  // as the terminal said
    int drawn_row;                  // the program's lowest line drawn before; -1: none
    int room;                       // lines of room made for printing, shown before the clear
    bool restore;                   // on the main screen
    int kept;                       // rows into the scroll-back
  };
  const Case cases[] = {
      {"nothing tells: every row", false, kNotAsked, 0, -1, 0, false, 40},
      {"no answer: every row", false, kNoAnswer, 0, -1, 0, false, 40},
      {"cursor at a row's start", false, 12, 0, -1, 0, false, 12},
      {"cursor after text", false, 12, 7, -1, 0, false, 13},
      {"read back", true, kNotAsked, 0, -1, 0, false, 12},
      {"read back, the cursor lower", true, 30, 0, -1, 0, false, 12},
      {"the program's lines lower", false, 5, 0, 20, 0, false, 21},
      {"the user's lines lower", false, 30, 0, 20, 0, false, 30},
      {"room made first", false, 12, 0, -1, 5, false, 12},
      {"room made first, read back", true, kNotAsked, 0, -1, 5, false, 12},
      {"read back and given back", true, kNotAsked, 0, -1, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmulatedPc pc;
    Presenter presenter(pc);
    TerminalCaps caps;
    caps.alternate_screen = false;
    presenter.set_capabilities(caps);
    VtGrid vt(40, 100);
    // The user's lines on rows 0-11, the rest blank.
    Backdrop backdrop(40, 100);
    for (int row = 0; row < 40; ++row) {
      if (row < 12) vt.write(row, 0, user_line(row, 100));
      for (int column = 0; column < 100; ++column)
        backdrop.set(row, column, row < 12 ? BackdropCell{BackdropCell::Kind::kNarrow, 0, user_cell(row, column % 80),
                                                          std::string(1, user_line(row, 100)[column])}
                                           : blank_backdrop_cell(0x0720));
    }
    presenter.start({40, 100}, c.reported ? backdrop : Backdrop{});
    const std::vector<uint16_t> saved = page_cells(pc);
    if (c.cursor_row != kNotAsked) presenter.note_shell_cursor(c.cursor_row, c.cursor_column);
    if (c.restore) presenter.restore_will_follow(false);
    if (c.drawn_row >= 0) {
      put_text(pc, c.drawn_row, 0, "banner", 0x07);
      vt.feed(presenter.frame());
    }
    std::vector<std::string> kept;
    for (int row = 0; row < c.kept; ++row) kept.push_back(vt.row_text(row));

    if (c.room > 0) {
      presenter.make_room(c.room);
      vt.feed(presenter.frame());
    }
    EXPECT_FALSE(presenter.wants_shell_cursor());  // nothing queued yet
    pc.scroll_up(0, 0, 24, 79, 0, 0x1F);
    presenter.note_clear(0x1F);
    EXPECT_EQ(presenter.wants_shell_cursor(), !c.reported && c.cursor_row == kNotAsked);
    put_text(pc, 0, 0, "after", 0x1F);
    const std::string bytes = presenter.frame();
    vt.feed(bytes);
    EXPECT_EQ(vt.history(), kept);
    EXPECT_NE(bytes.find("\x1b[1J"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[2J"), std::string::npos);
    EXPECT_LT(bytes.size(), 70u + static_cast<size_t>(c.kept));  // never 2000 blanks
    for (int row = 0; row < 40; ++row)
      for (int column = row == 0 ? 5 : 0; column < 100; ++column)
        ASSERT_TRUE(looks_alike(vt.at(row, column), shown_as(0x1F20))) << row << "," << column;
    EXPECT_EQ(vt.row_text(0).substr(0, 5), "after");

    // A later clear: the whole screen is the program's, nothing more to keep.
    pc.scroll_up(0, 0, 24, 79, 0, 0x07);
    presenter.note_clear(0x07);
    EXPECT_FALSE(presenter.wants_shell_cursor());
    vt.feed(presenter.frame());
    EXPECT_EQ(vt.history(), kept);
    if (c.restore) {
      // Given back: the user's lines where they were, once.
      set_page_cells(pc, saved);
      vt.feed(presenter.hand_over());
      for (int row = 0; row < 40; ++row) EXPECT_EQ(vt.row_text(row), row < 12 ? user_line(row, 100) : std::string(100, ' '));
    }
    EXPECT_EQ(vt.errors(), "");
  }
}

// Room made before printing: the whole terminal scrolls, the rows below the
// 25th too, and the page follows on a terminal that reported its contents.
TEST(Presenter, MakeRoomScrollsTheWholeTerminal) {
  for (bool reported : {false, true}) {
    SCOPED_TRACE(reported ? "reported" : "not reported");
    Screen s(reported ? 25 : 40, 80, reported);
    const int lines = reported ? 1 : 13;
    s.presenter.make_room(lines);
    if (reported) {
      EXPECT_EQ(s.pc.cell(0, 0), user_cell(1, 0));  // the page moved with the terminal
    }
    s.put(23, 0, "first line", 0x07);
    s.show();
    for (int row = 0; row + lines < s.vt.rows(); ++row) {
      if (row != 23) {
        EXPECT_EQ(s.vt.row_text(row), user_line(row + lines, 80)) << row;
      }
    }
    EXPECT_EQ(s.vt.row_text(23).substr(0, 10), "first line");
    EXPECT_EQ(s.vt.row_text(s.vt.rows() - 1), std::string(80, ' '));
    EXPECT_EQ(s.vt.errors(), "");
  }
}

// What a crash handler writes leaves the alternate screen and shows the
// cursor in plain colours.
TEST(Presenter, RescueBytesHandTheTerminalBack) {
  for (bool alternate : {false, true}) {
    Screen s;
    s.presenter.restore_will_follow(alternate);
    s.pc.set_cursor_shape(kCursorHidden);
    s.draw_menu();
    s.show();
    EXPECT_LE(s.presenter.rescue_bytes().size(), Presenter::kMaxRescueBytes);
    s.vt.feed(s.presenter.rescue_bytes() + "z");
    EXPECT_FALSE(s.vt.alternate());
    EXPECT_TRUE(s.vt.cursor_visible());
    const VtCell& z = s.vt.at(s.vt.cursor_row(), s.vt.cursor_column() - 1);
    EXPECT_EQ(z, VtCell{U'z'});
    EXPECT_EQ(s.vt.errors(), "");
  }
}

TEST(Presenter, TypicalUpdatesCostFewBytes) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> before, change;
    size_t most;
  };
  const Case cases[] = {
      // Both lines in a colour other than the last one sent (the status line's).
      {"bar move", [](Screen& s) { s.draw_menu(), s.put(24, 0, "status", 0x70); },
       [](Screen& s) { s.put(5, 10, " RED   ", 0x20), s.put(6, 10, " GREEN ", 0x02); }, 44},
      {"clock digit", [](Screen& s) { s.put(0, 72, "12:34:56", 0x07); },
       [](Screen& s) { s.put(0, 72, "12:34:57", 0x07); }, 9},
      {"full repaint", [](Screen&) {},
       [](Screen& s) { for (int row = 0; row < 25; ++row) s.put(row, 0, std::string(80, 'x'), 0x1E); },
       2000 + 24 * 2 + 3 + 10},
  };
  for (const Case& c : cases) {
    Screen s;
    s.pc.set_cursor_shape(0x2000);
    c.before(s);
    s.show();
    c.change(s);
    const size_t bytes = s.show().size();
    EXPECT_LE(bytes, c.most) << c.name;
    testing::Test::RecordProperty(c.name, static_cast<int>(bytes));
    s.expect_program_over_user(25, 80);
  }
}

}  // namespace
}  // namespace kt::test
