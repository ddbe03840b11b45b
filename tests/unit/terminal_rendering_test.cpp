// Attributes and characters as the writer shows them on terminals of every
// kind, looked at on a screen grid: the monochrome adapter's renditions, bright
// colours as bold on eight-colour terminals, and code page 437 through the
// line-drawing set or as ASCII where the locale is not UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/terminal/ansi_writer.hpp"
#include "machine/terminal/presenter.hpp"
#include "machine/terminal/terminal_caps.hpp"
#include "tests/unit/vt_grid.hpp"

namespace kt::test {
namespace {

constexpr const char* kAscii = "ANSI_X3.4-1968";  // the C locale's character set

// A writer on a one-row terminal.
struct Line {
  AnsiWriter writer;
  VtGrid vt{1, 80};

  explicit Line(const TerminalCaps& caps) { writer.set_capabilities(caps); }

  // Writes the cells from the first column.
  void write(const std::vector<uint16_t>& cells) {
    std::string out;
    writer.move(out, 0, 0);
    for (uint16_t cell : cells) writer.put(out, cell);
    vt.feed(out);
  }
  // CP437 text in one attribute; the grid's row as UTF-8, trailing blanks kept.
  std::string show(const std::string& cp437, uint8_t attribute = 0x07) {
    std::vector<uint16_t> cells;
    for (char c : cp437) cells.push_back(static_cast<uint16_t>(static_cast<uint8_t>(c) | attribute << 8));
    write(cells);
    return vt.row_text(0).substr(0, vt.row_text(0).find_last_not_of(' ') + 1);
  }
};

TerminalCaps monochrome() {
  TerminalCaps caps;
  caps.colours = ColourDepth::kNone;
  return caps;
}

struct Shown {
  uint8_t attribute;
  VtCell cell;
};

// Cells of 'x' in each attribute, one after the other and then backwards, so
// that each rendition is reached from others: modes come and go.
void expect_shown(const TerminalCaps& caps, const std::vector<Shown>& table) {
  for (bool backwards : {false, true}) {
    SCOPED_TRACE(backwards ? "backwards" : "forwards");
    Line line(caps);
    std::vector<Shown> order = table;
    if (backwards) std::reverse(order.begin(), order.end());
    std::vector<uint16_t> cells;
    for (const Shown& s : order) cells.push_back(static_cast<uint16_t>('x' | s.attribute << 8));
    line.write(cells);
    for (size_t i = 0; i < order.size(); ++i)
      EXPECT_EQ(line.vt.at(0, static_cast<int>(i)), order[i].cell) << std::hex << int{order[i].attribute};
    EXPECT_EQ(line.vt.errors(), "");
  }
}

TEST(Rendering, MonochromeShowsTheRolesOfAMonochromeDisplay) {
  const VtCell normal{U'x'};
  auto with = [&](auto change) {
    VtCell cell = normal;
    change(cell);
    return cell;
  };
  expect_shown(monochrome(), {
      {0x07, normal},
      {0x0F, with([](VtCell& c) { c.bold = true; })},
      {0x70, with([](VtCell& c) { c.reverse = true; })},
      {0x20, normal},                                      // the green menu's window
      {0x02, with([](VtCell& c) { c.reverse = true; })},  // the green menu's bar
      {0x0A, with([](VtCell& c) { c.reverse = c.bold = true; })},
      {0x01, with([](VtCell& c) { c.underline = true; })},
      {0x09, with([](VtCell& c) { c.underline = c.bold = true; })},
      {0x1F, with([](VtCell& c) { c.bold = true; })},
      {0x87, with([](VtCell& c) { c.blink = true; })},
      {0xF0, with([](VtCell& c) { c.reverse = c.blink = true; })},
      {0x00, VtCell{U' '}},  // black on black shows nothing
      {0x08, VtCell{U' '}},
  });
}

TEST(Rendering, ModesTheTerminalLacksAreLeftOut) {
  TerminalCaps caps = monochrome();
  caps.blink = false;
  caps.underline = false;
  expect_shown(caps, {{0x87, VtCell{U'x'}}, {0x01, VtCell{U'x'}}, {0x70, VtCell{U'x', 39, 49, false, false, false, true}}});
}

TEST(Rendering, EightColoursShowBrightForegroundsBold) {
  TerminalCaps caps;
  caps.colours = ColourDepth::kEight;
  expect_shown(caps, {
      {0x07, VtCell{U'x'}},
      {0x0E, VtCell{U'x', 33, 40, false, true}},
      {0x1E, VtCell{U'x', 33, 44, false, true}},
      {0x06, VtCell{U'x', 33, 40}},
      {0x2F, VtCell{U'x', 37, 42, false, true}},
      {0x87, VtCell{U'x', 39, 49, true}},
  });
}

TEST(Rendering, WithoutUtf8NorLineDrawingCharactersBecomeAscii) {
  const TerminalCaps caps = describe_terminal("vt100", nullptr, "ISO-8859-1");
  TerminalCaps plain = caps;
  plain.line_drawing_on.clear();
  plain.line_drawing_off.clear();
  plain.line_drawing.fill(0);
  Line line(plain);
  // A single and a double frame, the shades and the block, accented letters,
  // glyphs of the control range, and characters with nothing near.
  EXPECT_EQ(line.show("\xDA\xC4\xC2\xBF \xC9\xCD\xCB\xBB \xB3\xBA \xB0\xB1\xB2\xDB \x82t\x82 \x8E\x99\xA4 \x18\x19\x1A\x1B \x7F\xEC\xA8"),
            "+-++ +-++ || #### ete AOn ^v>< ???");
  EXPECT_EQ(line.vt.errors(), "");
}

TEST(Rendering, WithoutUtf8FramesAndShadesUseTheLineDrawingSet) {
  // xterm designates the set into G0; a VT100 into G1 and shifts to it.
  for (const char* term : {"xterm-256color", "vt100"}) {
    SCOPED_TRACE(term);
    Line line(describe_terminal(term, nullptr, kAscii));
    EXPECT_EQ(line.show("\xDA\xC4[T\x82]\xC4\xBF \xC9\xCD\xBB \xB3 \xC3\xC5\xB4 \xB0\xB1\xB2 \xDB"),
              "┌─[Te]─┐ ┌─┐ │ ├┼┤ ▒▒▒ #");
    EXPECT_EQ(line.vt.errors(), "");
    // Handed over, the terminal draws text again.
    std::string out;
    line.writer.hand_over(out);
    line.vt.feed(out + "\rq");
    EXPECT_EQ(line.vt.at(0, 0).ch, U'q');
  }
}

TEST(Rendering, Utf8ShowsCodePage437AsIs) {
  Line line(describe_terminal("vt100", nullptr, "UTF-8"));
  EXPECT_EQ(line.show("\xDA\xC4\xBF\xB0\x82\x01"), "┌─┐░é☺");
}

TEST(Rendering, WithoutAnAlternateScreenThePresenterDrawsOnTheMainScreen) {
  EmulatedPc pc;
  Presenter presenter(pc);
  TerminalCaps caps;
  caps.alternate_screen = false;
  presenter.set_capabilities(caps);
  presenter.start({25, 80});
  VtGrid vt(25, 80);
  presenter.restore_will_follow(presenter.caps().alternate_screen);  // a /R menu
  pc.poke16(kColourSeg, 0, 0x2041);
  vt.feed(presenter.frame());
  EXPECT_FALSE(vt.alternate());
  EXPECT_EQ(vt.at(0, 0), (VtCell{U'A', 30, 42}));
  EXPECT_EQ(vt.errors(), "");
}

}  // namespace
}  // namespace kt::test
