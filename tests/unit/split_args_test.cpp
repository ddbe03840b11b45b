/*
 * Checks split_args on the simulated command tail. Words separated by blanks or tabs are
 * upper-cased and stored from words[1] on, up to the limit, and count says how many. words[0]
 * keeps what it held, quotes do not join words, and bytes above 7Fh pass unchanged.
 */
#include <gtest/gtest.h>

#include "common/split_args.hpp"
#include "tests/unit/harness.hpp"

namespace kt::test {
namespace {

struct SplitCase {
  std::string tail;
  Int limit;
  std::vector<std::string> words;
};

TEST(SplitArgs, Words) {
  const SplitCase cases[] = {
      {"", 10, {}},
      {"     ", 10, {}},
      {"a b", 10, {"A", "B"}},
      {" \t a \t\t b  \t", 10, {"A", "B"}},
      {"\tleading", 10, {"LEADING"}},
      {"1 2 3 4 5 6 7 8 9 10", 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"1 2 3 4 5 6 7 8 9 10 11 12", 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"a b c", 0, {}},
      {"5,10 /tTitle", 10, {"5,10", "/TTITLE"}},
      {"\"two words\"", 10, {"\"TWO", "WORDS\""}},
      {"yes \x81\xE9x", 10, {"YES", "\x81\xE9X"}},
  };
  for (const SplitCase& c : cases) {
    Harness h;
    h.sim.set_tail(c.tail);
    h.run([&](Runtime& rt, Console& console) {
      // Eleven slots: slot 0, which must keep ZERO, plus the ten a limit of 10 can fill. Twelve
      // words still give ten, and count starts at -1 so an empty tail must set it to 0.
      Text words[11];
      words[0] = Text(rt, "ZERO");
      Int count = -1;
      split_args(console, count, words, c.limit);
      ASSERT_EQ(count, static_cast<Int>(c.words.size())) << c.tail;
      EXPECT_EQ(str(words[0]), "ZERO");
      for (size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(str(words[k + 1]), c.words[k]) << c.tail;
      for (size_t k = c.words.size() + 1; k < 11; ++k) EXPECT_TRUE(words[k].empty()) << c.tail;
    });
  }
}

}  // namespace
}  // namespace kt::test
