#include <gtest/gtest.h>

#include "menu/menu_pick.hpp"
#include "tests/unit/harness.hpp"
#include "tests/unit/screen_grid.hpp"

namespace kt::test {
namespace {

using namespace sim_keys;

constexpr Int kColumn = 10;
constexpr Int kBaseRow = 5;

struct Pick {
  Int result = -1;
  std::vector<std::string> selections;  // as the routine left them
};

// Runs MENUPICK at column 10, base row 5 with the keys pressed 100 ms apart.
Pick pick(Harness& h, const std::vector<std::string>& selections, const std::vector<uint16_t>& keys,
          Int scheme = kGreenScheme, Int display_only = 0, const std::string& title = "") {
  for (size_t i = 0; i < keys.size(); ++i) h.sim.add_key(h.sim.now_ms() + 100 * (i + 1), keys[i]);
  Pick out;
  h.run([&](Runtime& rt, Console& console) {
    Text texts[11];
    for (size_t i = 0; i < selections.size(); ++i) texts[i + 1] = Text(rt, selections[i].c_str());
    const Int count = static_cast<Int>(selections.size());
    out.result = menu_pick(console, display_only, kColumn, kBaseRow, count, texts, Text(rt, title.c_str()), scheme);
    for (Int i = 1; i <= count; ++i) out.selections.push_back(str(texts[i]));
  });
  return out;
}

std::vector<std::string> numbered(int count) {
  std::vector<std::string> selections;
  for (int i = 1; i <= count; ++i) selections.push_back(" S" + std::to_string(i) + " ");
  return selections;
}

struct BarCase {
  int count;
  std::vector<uint16_t> keys;
  Int result;
  int bar_line;  // where the bar stays; 0: nowhere
};

TEST(MenuPick, KeysMoveTheBarAndPickOrCancel) {
  const BarCase cases[] = {
      {3, {kEnter}, 1, 1},
      {3, {kDown, kEnter}, 2, 2},
      {3, {kDown, kDown, kDown, kEnter}, 1, 1},  // Down on the last wraps to the first
      {3, {kUp, kEnter}, 3, 3},                  // Up on the first wraps to the last
      {3, {kUp, kUp, kEnter}, 2, 2},
      {3, {kLeft, kRight, kEnter}, 1, 1},
      {3, {kDown, kLeft, kF1, kA, kSpace, kRight, kEnter}, 2, 2},
      {3, {kEsc}, 0, 1},
      {3, {kDown, kDown, kEsc}, 0, 3},
      {3, {kUp, kEsc}, 0, 3},
      {1, {kUp, kDown, kDown, kEnter}, 1, 1},
      {8, {kUp, kUp, kEnter}, 7, 7},
      {0, {kEnter}, 1, 0},
      {0, {kDown, kEnter}, 1, 0},
      {0, {kUp, kEnter}, 0, 0},
      {0, {kEsc}, 0, 0},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " selections, " << c.keys.size() << " keys");
    Harness h;
    std::vector<uint16_t> keys = c.keys;
    keys.push_back(kA);  // pressed after the loop ended: never read
    EXPECT_EQ(pick(h, numbered(c.count), keys).result, c.result);
    h.sim.idle(1000);
    EXPECT_TRUE(h.sim.key_ready());
    Grid screen = Grid::of(h.sim);
    for (int line = 1; line <= c.count; ++line) {
      uint8_t expected = line == c.bar_line ? 0x02 : 0x20;
      for (int column = kColumn; column < kColumn + 4; ++column) {
        EXPECT_EQ(screen.attribute(kBaseRow + line, column), expected) << "line " << line << " column " << column;
      }
      EXPECT_EQ(screen.attribute(kBaseRow + line, kColumn + 4), 0x20);  // the interior's blank last column
    }
  }
}

// Every cell goes in at the start of a retrace, so the retraces a run costs
// count the cells it wrote: each move of the bar adds its two lines and no more.
TEST(MenuPick, EachBarMoveRewritesTwoLines) {
  auto retraces = [](const std::vector<uint16_t>& keys) {
    Harness h;
    pick(h, numbered(3), keys);
    return h.sim.pc().retraces_begun();
  };
  const uint64_t still = retraces({kEnter});
  EXPECT_EQ(retraces({kDown, kDown, kUp, kLeft, kF1, kEnter}) - still, 3u * 2 * 4);
  EXPECT_EQ(retraces({kEsc}), still);
}

TEST(MenuPick, SchemesAndPaddingToAtLeastFour) {
  struct Case {
    Int scheme;
    uint8_t normal;
    uint8_t bar;
  };
  const Case schemes[] = {{1, 0x20, 0x02}, {0, 0x07, 0x70}, {2, 0x07, 0x70}, {-1, 0x07, 0x70}};
  const std::pair<std::vector<std::string>, std::vector<std::string>> paddings[] = {
      {{" A ", " BC "}, {" A  ", " BC "}},
      {{" LONGER ", " X "}, {" LONGER ", " X      "}},
  };
  for (const Case& c : schemes) {
    for (const auto& [given, padded] : paddings) {
      SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << ", " << given[0]);
      Harness h;
      Pick out = pick(h, given, {kEnter}, c.scheme);
      EXPECT_EQ(out.result, 1);
      EXPECT_EQ(out.selections, padded);  // padded in the caller's array
      const int width = static_cast<int>(padded[0].size());
      // The cells that tell the colours apart, over what was drawn.
      Grid expected = Grid::of(h.sim);
      expected.paint(kBaseRow, kColumn - 1, "\xDA", c.normal)
          .paint(kBaseRow + 1, kColumn, padded[0] + " \xB3", c.normal)
          .paint(kBaseRow + 1, kColumn, padded[0], c.bar)
          .paint(kBaseRow + 2, kColumn, padded[1] + " \xB3", c.normal)
          .paint(kBaseRow + 3, kColumn - 1, "\xC0", c.normal)
          .paint(kBaseRow + 4, kColumn - 3, std::string(width + 3, '\xB0'), 0x01);
      for (int row = kBaseRow + 1; row <= kBaseRow + 3; ++row) expected.paint(row, kColumn - 3, "\xB0\xB0", 0x01);
      EXPECT_EQ(expected.differences(Grid::of(h.sim)), "");
    }
  }
}

TEST(MenuPick, DisplayOnlyDrawsWithoutBarAndReadsNoKey) {
  for (Int display_only : {1, -1, 256}) {
    Harness h;
    h.sim.add_key(kDown);
    h.sim.add_key(kEnter);
    Pick out = pick(h, {" YES ", " NO "}, {}, kGreenScheme, display_only);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.selections, (std::vector<std::string>{" YES ", " NO  "}));
    EXPECT_TRUE(h.sim.key_ready());
    Grid screen = Grid::of(h.sim);
    EXPECT_EQ(screen.text(kBaseRow + 1, kColumn, 5), " YES ");
    for (int line = 1; line <= 2; ++line) EXPECT_EQ(screen.attribute(kBaseRow + line, kColumn), 0x20);
  }
}

// No interior rows: the top border on the base row, the bottom border below
// it, the shadow, and nothing else, whatever the keys.
TEST(MenuPick, EmptyMenuIsAFrameWithItsShadow) {
  for (const auto& keys : {std::vector<uint16_t>{kEnter}, {kUp, kDown, kUp, kEsc}}) {
    Harness h;
    Grid before = Grid::pattern();
    before.load_into(h.sim);
    pick(h, {}, keys, kGreenScheme, 0, "TITLE");
    Grid expected = before;
    expected.paint(5, 9, "\xDA[TIT]\xBF", 0x20)
        .paint(6, 7, "\xB0\xB0", 0x01)
        .paint(6, 9, "\xC0\xC4\xC4\xC4\xC4\xC4\xD9", 0x20)
        .paint(7, 7, std::string(7, '\xB0'), 0x01);
    EXPECT_EQ(expected.differences(Grid::of(h.sim)), "");
  }
}

}  // namespace
}  // namespace kt::test
