// The BIOS teletype of the emulated adapter, which DOS's console output (the
// fatal error report) goes through.
#include <gtest/gtest.h>

#include <string>

#include "machine/emulated/pc.hpp"

namespace kt {
namespace {

// The characters of row `row`, trailing blanks and NULs dropped.
std::string row_text(const EmulatedPc& pc, int row) {
  std::string text;
  for (int column = 0; column < EmulatedPc::kColumns; ++column) text += static_cast<char>(pc.cell(row, column) & 0xFF);
  return text.substr(0, text.find_last_not_of(std::string(" \0", 2)) + 1);
}

TEST(Teletype, ControlBytesMoveTheCursor) {
  const struct { std::string bytes; std::string row0; std::string row1; CursorPos cursor; } cases[] = {
      {"ABC\bD", "ABD", "", {0, 3}},
      {"\bA", "A", "", {0, 1}},  // backspace at column 1 stays there
      {"AB\rC", "CB", "", {0, 1}},
      {"A\nB", "A", " B", {1, 2}},
      {"A\x07" "B", "AB", "", {0, 2}},  // the bell writes nothing
      {std::string(80, 'x') + "y", std::string(80, 'x'), "y", {1, 1}},
  };
  for (const auto& c : cases) {
    EmulatedPc pc;
    for (char ch : c.bytes) pc.teletype(static_cast<uint8_t>(ch));
    EXPECT_EQ(row_text(pc, 0), c.row0) << c.bytes;
    EXPECT_EQ(row_text(pc, 1), c.row1) << c.bytes;
    EXPECT_EQ(pc.cursor().row, c.cursor.row) << c.bytes;
    EXPECT_EQ(pc.cursor().column, c.cursor.column) << c.bytes;
  }
}

TEST(Teletype, LineFeedOnTheLastRowScrollsTheScreen) {
  EmulatedPc pc;
  pc.teletype('A');
  pc.set_cursor(CursorPos{24, 0});
  pc.teletype('Z');
  pc.teletype('\n');
  EXPECT_EQ(row_text(pc, 23), "Z");
  EXPECT_EQ(row_text(pc, 24), "");
  EXPECT_EQ(pc.cursor().row, 24);
}

}  // namespace
}  // namespace kt
