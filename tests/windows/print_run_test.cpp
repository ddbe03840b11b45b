#include "machine/windows/print_run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt {
namespace {

// One write to the page: a cell, the BIOS scroll, or an attribute byte.
struct Write {
  char kind;  // 'c' cell, 's' scroll of rows 1-24 by one, 'S' of all 25, 'a' attribute byte
  int row = 0;
  int column = 0;
  char ch = 'x';
};

// The steps as text: a cell as its character, a new line as '|'.
std::string text_of(const std::vector<PrintRun::Step>& steps) {
  std::string text;
  for (const PrintRun::Step& step : steps) {
    text += step.kind == PrintRun::Step::Kind::kNewLine ? '|' : static_cast<char>(step.cell & 0xFF);
  }
  return text;
}

// What the console program's Console does for each way of printing, and
// writes that only look like it; "-" when they are not printing.
TEST(PrintRun, TellsPrintingFromOtherWrites) {
  const struct {
    const char* what;
    CursorPos start;
    std::vector<Write> writes;
    CursorPos placed;
    const char* printed;
  } cases[] = {
      {"a line", {4, 0}, {{'c', 4, 0, 'a'}, {'c', 4, 1, 'b'}}, {5, 0}, "ab|"},
      {"text without a new line", {4, 3}, {{'c', 4, 3, 'a'}, {'c', 4, 4, 'b'}}, {4, 5}, "ab"},
      {"an empty line", {7, 0}, {}, {8, 0}, "|"},
      {"a line on row 24: the scroll", {23, 0}, {{'c', 23, 0, 'a'}, {'s'}}, {23, 0}, "a|"},
      {"a line on row 25: the scroll", {24, 0}, {{'c', 24, 0, 'a'}, {'s'}}, {23, 0}, "a|"},
      {"the wrap at column 80", {10, 79}, {{'c', 10, 79, 'a'}, {'c', 11, 0, 'b'}}, {11, 1}, "a|b"},
      {"the wrap at column 80 of row 24", {23, 79}, {{'c', 23, 79, 'a'}, {'s'}, {'c', 23, 0, 'b'}}, {23, 1}, "a|b"},
      {"text that ends in column 80 (the cursor shows 80)", {3, 78}, {{'c', 3, 78, 'a'}, {'c', 3, 79, 'b'}}, {3, 79},
       "ab"},
      {"the cursor placed elsewhere", {2, 0}, {}, {1, 0}, "-"},
      {"cells at the cursor, the cursor placed elsewhere", {0, 0}, {{'c', 0, 0}, {'c', 0, 1}}, {5, 5}, "-"},
      {"a cell away from the cursor (a menu)", {0, 0}, {{'c', 4, 8}}, {0, 0}, "-"},
      {"a new row without the wrap", {4, 0}, {{'c', 4, 0}, {'c', 5, 0}}, {5, 1}, "-"},
      {"a scroll above row 24", {10, 0}, {{'c', 10, 0}, {'s'}}, {23, 0}, "-"},
      {"a scroll of all 25 rows", {23, 0}, {{'c', 23, 0}, {'S'}}, {23, 0}, "-"},
      {"an attribute byte", {4, 0}, {{'c', 4, 0}, {'a'}}, {4, 1}, "-"},
  };
  for (const auto& c : cases) {
    PrintRun run;
    run.start(c.start);
    for (const Write& w : c.writes) {
      if (w.kind == 'c') run.cell(w.row, w.column, static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(w.ch)));
      if (w.kind == 's') run.scroll(0, 0, 23, 79, 1, 0x07);
      if (w.kind == 'S') run.scroll(0, 0, 24, 79, 1, 0x07);
      if (w.kind == 'a') run.end();
    }
    const std::optional<std::vector<PrintRun::Step>> printed = run.placed(c.placed);
    EXPECT_EQ(printed ? text_of(*printed) : "-", c.printed) << c.what;
  }
}

// Printing goes on from where the last printing ended, column 80 included;
// a new line's blanks take the scroll's attribute, or the text's.
TEST(PrintRun, GoesOnFromWhereThePrintingEnded) {
  PrintRun run;
  run.start({3, 78});
  run.cell(3, 78, 0x1E61);
  run.cell(3, 79, 0x1E62);
  ASSERT_TRUE(run.placed({3, 79}));
  EXPECT_TRUE(run.cell(4, 0, 0x1E63));  // the next text's first character, past column 80
  std::optional<std::vector<PrintRun::Step>> printed = run.placed({5, 0});
  ASSERT_TRUE(printed);
  EXPECT_EQ(text_of(*printed), "|c|");
  EXPECT_EQ((*printed)[0].cell, 0x1E00);

  run.start({23, 0});
  run.cell(23, 0, 0x0761);
  run.scroll(0, 0, 23, 79, 1, 0x4F);
  printed = run.placed({23, 0});
  ASSERT_TRUE(printed);
  EXPECT_EQ((*printed)[1].cell, 0x4F00);
}

}  // namespace
}  // namespace kt
