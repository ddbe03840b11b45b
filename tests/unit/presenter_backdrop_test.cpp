// The presenter over what the terminal reported: the user's text comes back
// exactly as it was (its own colours and characters, wide ones included),
// lines printed in a terminal of any height push the user's lines into the
// scroll-back instead of over-painting them, and what a terminal without
// colours or without a way to hide the cursor shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/terminal/presenter.hpp"
#include "machine/terminal/screen_report.hpp"
#include "tests/unit/adapter_page.hpp"
#include "tests/unit/shown_cell.hpp"
#include "tests/unit/vt_grid.hpp"

namespace kt::test {
namespace {

// The user's screen: each line in a 256-colour and in true colour, with
// wide characters on either side of the menu's left edge (column 10), a
// reversed word, and a wide character across the 80th column.
std::vector<std::string> colourful_lines(int rows, int columns) {
  std::vector<std::string> lines;
  for (int row = 0; row < rows; ++row) {
    std::string line = "\x1b[38;5;" + std::to_string(16 + row * 7) + "mline" + std::to_string(row % 10) +
                       " \x1b[48;2;250;240;200m\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\x1b[0m \x1b[7;93mrev\x1b[0m";
    line += std::string(static_cast<size_t>(79 - 20), '.');  // to column 79
    if (columns > 81) line += "\xe5\xad\x97 beyond";             // 字 on columns 80 and 81
    lines.push_back(line);
  }
  return lines;
}

// A terminal showing `lines`, and the presenter started from its report.
struct Reported {
  EmulatedPc pc;
  Presenter presenter{pc};
  VtGrid vt;

  Reported(int rows, int columns, const std::vector<std::string>& lines, const TerminalCaps& caps = {})
      : vt(rows, columns) {
    std::string capture;
    for (size_t row = 0; row < lines.size(); ++row) {
      vt.feed("\x1b[" + std::to_string(row + 1) + "H\x1b[0m" + lines[row]);
      capture += "\x1b[0m" + lines[row] + "\n";
    }
    vt.feed("\x1b[0m\x1b[H");
    presenter.set_capabilities(caps);
    presenter.start({rows, columns}, parse_tmux_capture(capture, rows, columns));
  }

  void put(int row, int column, const std::string& text, uint8_t attribute) {
    put_text(pc, row, column, text, attribute);
  }
  std::vector<uint16_t> page() const { return page_cells(pc); }
  void set_page(const std::vector<uint16_t>& cells) { set_page_cells(pc, cells); }
  void draw_menu() { draw_test_menu(pc); }

  void show() { vt.feed(presenter.frame()); }
};

bool in_menu(int row, int column) { return row >= 4 && row <= 7 && column >= 9 && column <= 17; }

// Every cell as before, but those of the menu, and the halves of wide
// characters the menu cut, which show as blanks on the colours they had.
void expect_user_screen_around_menu(const VtGrid& vt, const std::vector<VtCell>& before, int columns) {
  for (int row = 0; row < vt.rows(); ++row)
    for (int column = 0; column < columns; ++column) {
      if (in_menu(row, column)) continue;
      const VtCell& was = before[static_cast<size_t>(row * columns + column)];
      const VtCell& cell = vt.at(row, column);
      const bool cut = (was.ch == kRightHalf && in_menu(row, column - 1)) ||
                       (column + 1 < columns && before[static_cast<size_t>(row * columns + column + 1)].ch == kRightHalf &&
                        in_menu(row, column + 1));
      if (cut) {
        EXPECT_EQ(cell.ch, U' ') << row << "," << column;
        EXPECT_EQ(cell.bg, was.bg) << row << "," << column;
      } else {
        ASSERT_EQ(cell, was) << row << "," << column;
      }
    }
}

// /R where the alternate screen works: the menu over the user's text, read
// back and painted there exactly, beyond 80 x 25 too; at the end the main
// screen as it was, every cell.
TEST(PresenterBackdrop, AlternateScreenShowsTheReadBackTextExactly) {
  Reported s(30, 100, colourful_lines(30, 100));
  const std::vector<VtCell> before = s.vt.cells();
  s.presenter.restore_will_follow(true);
  const std::vector<uint16_t> saved = s.page();
  s.draw_menu();
  s.show();
  ASSERT_TRUE(s.vt.alternate());
  EXPECT_EQ(s.vt.at(5, 11), shown_as(0x0252));  // the bar's R
  expect_user_screen_around_menu(s.vt, before, 100);
  s.set_page(saved);
  s.vt.feed(s.presenter.hand_over());
  ASSERT_FALSE(s.vt.alternate());
  EXPECT_EQ(s.vt.cells(), before);
  EXPECT_EQ(s.vt.errors(), "");
}

// /R where there is no alternate screen: the cells given back painted from
// the report exactly; the menu's cut wide characters whole again. Without
// colours (NO_COLOR, a VT100) the user's coloured text keeps its colours:
// only the program's cells take the monochrome renditions.
TEST(PresenterBackdrop, CellsGivenBackOnTheMainScreenAreExact) {
  for (ColourDepth depth : {ColourDepth::kSixteen, ColourDepth::kNone}) {
    SCOPED_TRACE(depth == ColourDepth::kNone ? "no colours" : "colours");
    TerminalCaps caps;
    caps.colours = depth;
    caps.alternate_screen = false;
    Reported s(25, 80, colourful_lines(25, 80), caps);
    const std::vector<VtCell> before = s.vt.cells();
    s.presenter.restore_will_follow(false);
    const std::vector<uint16_t> saved = s.page();
    s.draw_menu();
    s.show();
    ASSERT_FALSE(s.vt.alternate());
    expect_user_screen_around_menu(s.vt, before, 80);
    s.set_page(saved);
    s.vt.feed(s.presenter.hand_over());
    EXPECT_EQ(s.vt.cells(), before);
    EXPECT_EQ(s.vt.errors(), "");
  }
}

// The user printed enough to scroll (in a 256-colour orange), in a terminal
// of 25, 40 or 50 rows; then the program prints lines (its page's rows 1-24
// scroll, or all 25 rows for the fatal report's teletype): every line, the
// user's and the program's, is on the screen or in the scroll-back, in
// order, once, and the user's lines on the screen keep their colour.
TEST(PresenterBackdrop, PrintingInATerminalOfAnyHeightKeepsEveryLine) {
  for (int rows : {25, 40, 50})
    for (bool reported : {false, true})
      for (int bottom : {23, 24}) {
        SCOPED_TRACE(testing::Message() << rows << " rows, reported " << reported << ", scrolling to row " << bottom);
        EmulatedPc pc;
        Presenter presenter(pc);
        VtGrid vt(rows, 80);
        std::vector<std::string> expected;
        for (int n = 1; n <= 38; ++n) {
          vt.feed("\x1b[38;5;208mline " + std::to_string(n) + "\x1b[0m\r\n");
          expected.push_back("line " + std::to_string(n));
        }
        std::string capture;
        for (int row = 0; row < rows; ++row) capture += "\x1b[38;5;208m" + vt.row_text(row) + "\x1b[0m\n";
        presenter.start({rows, 80}, reported ? parse_tmux_capture(capture, rows, 80) : Backdrop{});
        // Room below the user's last line, as the terminal machine makes it.
        int row = vt.cursor_row();
        if (row > 23) presenter.make_room(row - 23);
        row = std::min(row, 23);
        for (int n = 1; n <= 12; ++n) {
          const std::string text = "printed " + std::to_string(n);
          for (size_t i = 0; i < text.size(); ++i)
            pc.poke16(kColourSeg, static_cast<uint16_t>(2 * (row * 80 + static_cast<int>(i))),
                      static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(text[i])));
          expected.push_back(text);
          if (row < bottom) {
            ++row;
          } else {
            pc.scroll_up(0, 0, bottom, 79, 1, 0x07);
            presenter.note_scroll(0, bottom, 1);
          }
          vt.feed(presenter.frame());
        }
        std::vector<std::string> lines;
        for (const std::string& line : vt.history()) lines.push_back(line);
        for (int r = 0; r < rows; ++r) {
          lines.push_back(vt.row_text(r));
          if (lines.back().rfind("line", 0) != 0) continue;
          for (int column = 0; column < 10; ++column) {
            if (vt.at(r, column).ch == U' ') continue;
            EXPECT_EQ(vt.at(r, column).fg, colour_256(208)) << r << "," << column;
          }
        }
        for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
        lines.erase(std::remove(lines.begin(), lines.end(), ""), lines.end());
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(vt.errors(), "");
      }
}

// Where the cursor cannot be hidden (a VT100), it waits where the program
// put it, not after the last cell drawn.
TEST(PresenterBackdrop, CursorThatCannotBeHiddenWaitsWhereTheProgramPutIt) {
  TerminalCaps caps;
  caps.cursor_visibility = false;
  Reported s(25, 80, colourful_lines(25, 80), caps);
  s.pc.set_cursor_shape(kCursorHidden);
  s.pc.set_cursor({0, 0});
  s.draw_menu();
  s.show();
  EXPECT_EQ(s.vt.cursor_row(), 0);
  EXPECT_EQ(s.vt.cursor_column(), 0);
  s.put(6, 10, " GREEN ", 0x02);
  s.show();
  EXPECT_EQ(s.vt.cursor_row(), 0);
  EXPECT_EQ(s.vt.cursor_column(), 0);
}

}  // namespace
}  // namespace kt::test
