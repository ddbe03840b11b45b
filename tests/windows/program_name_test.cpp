#include "machine/windows/program_name.hpp"

#include <gtest/gtest.h>

namespace kt {
namespace {

TEST(AfterProgramName, TheTailFollowsTheNameWhateverItsQuotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"korvel.exe 10 5 A", " 10 5 A"},
      {"korvel", ""},
      {"korvel\t10 5", "\t10 5"},
      {"\"C:\\Program Files\\korvel.exe\" 10 5 red", " 10 5 red"},
      {"\"C:\\Program Files\\korvel.exe\"10", ""},             // the name runs on to a blank
      {"\"C:\\a b\\korvel\".exe x", " x"},                     // quotes may stop inside the name
      {"korvel.exe  \"a b\" /tX", "  \"a b\" /tX"},            // the tail's own quotes stay
      {"\"unterminated name 10 5", ""},
      {"", ""},
  };
  for (const auto& [line, tail] : cases) EXPECT_EQ(after_program_name(line), tail) << line;
}

}  // namespace
}  // namespace kt
