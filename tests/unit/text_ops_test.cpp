/*
 * Checks the runtime's text routines and its text-to-number conversion, each test running its body
 * as a program inside a Harness. Substring, search, overwrite, ordering and string-space tests
 * check results directly. failure_of runs one operation with stdout redirected and extracts the
 * error name from the report the program prints, so each failing case gets its own harness. Number
 * tests render to_number's result through shown as a whole part plus a coarse fraction, then check
 * round_to_int's half-to-even results and its Overflow reports.
 */
#include <gtest/gtest.h>

#include "tests/unit/harness.hpp"

namespace kt::test {
namespace {

// A text operation that must stop the program: the report's first line.
std::string failure_of(const std::function<void(Runtime&)>& op) {
  // A fresh harness for every call, because a failing operation ends the program it runs in.
  Harness h;
  h.sim.redirect_stdout();
  // The status is expected to be 0 even when the operation fails; the failure appears only in the
  // printed report.
  int status = h.run_to_program_end([&](Runtime& rt, Console&) { op(rt); });
  EXPECT_EQ(status, 0);
  std::string out = h.sim.stdout_bytes();
  // The name is taken from after the report's first two bytes up to " in module". Without that
  // text the result is "(no failure)", which the Failures table relies on for texts that convert.
  size_t at = out.find(" in module");
  return at == std::string::npos ? "(no failure)" : out.substr(2, at - 2);
}

TEST(TextOps, SubstringsAtTheEnds) {
  Harness h;
  h.run([](Runtime& rt, Console&) {
    Text hello(rt, "HELLO"), ab(rt, "AB");
    // Positions start at 1: start 4 of "HELLO" with length 2 gives "LO". A start one past the end
    // (6) gives an empty text, whereas start 0 is an illegal call.
    EXPECT_EQ(str(middle(rt, hello, 4, 2)), "LO");
    EXPECT_EQ(str(middle(rt, hello, 6, 1)), "");
    EXPECT_EQ(str(middle(rt, hello, 2)), "ELLO");
    // Counts beyond the text are clipped, so 5 characters from either end of "AB" give all of
    // "AB".
    EXPECT_EQ(str(left(rt, ab, 5)), "AB");
    EXPECT_EQ(str(right(rt, ab, 5)), "AB");
    EXPECT_EQ(str(right(rt, hello, 2)), "LO");
    EXPECT_EQ(str(left(rt, hello, 0)), "");
    EXPECT_EQ(str(join(rt, ab, hello)), "ABHELLO");
    EXPECT_EQ(str(blanks(rt, 0)), "");
    EXPECT_EQ(str(blanks(rt, 3)), "   ");
    // Only the first character of the text is repeated: 3 of "HELLO" gives "HHH".
    EXPECT_EQ(str(repeated(rt, 3, hello)), "HHH");
    EXPECT_EQ(str(character(rt, 65)), "A");
    EXPECT_EQ(code(rt, Text(rt, "\xC4")), 0xC4);
  });
}

TEST(TextOps, Find) {
  Harness h;
  h.run([](Runtime& rt, Console&) {
    Text empty, abc(rt, "ABC"), r(rt, "/R"), arb(rt, "A/RB");
    // An empty pattern is found at the start position only while that position lies inside the
    // text: start 3 in "ABC" gives 3, start 4 gives 0, and in an empty text it gives 0.
    EXPECT_EQ(find(rt, 1, empty, empty), 0);
    EXPECT_EQ(find(rt, 1, empty, abc), 0);
    EXPECT_EQ(find(rt, 3, abc, empty), 3);
    EXPECT_EQ(find(rt, 4, abc, empty), 0);
    // Without a start the search begins at 1: "/R" is at 2 in "A/RB", and starting at 3 passes it,
    // giving 0.
    EXPECT_EQ(find(rt, arb, r), 2);
    EXPECT_EQ(find(rt, 3, arb, r), 0);
    EXPECT_EQ(find(rt, abc, Text(rt, "BCD")), 0);
  });
}

TEST(TextOps, OverwriteKeepsTheLength) {
  Harness h;
  h.run([](Runtime& rt, Console&) {
    Text target(rt, "ABCDE");
    // The target's length never changes. Writing "XYZ12345" from position 2 of "ABCDE" fills only
    // positions 2 to 5, giving "AXYZ1".
    overwrite(rt, target, 2, Text(rt, "XYZ12345"));
    EXPECT_EQ(str(target), "AXYZ1");
    // The optional count limits the characters copied: 1 of "QQQ" at position 1 changes only the
    // first.
    overwrite(rt, target, 1, Text(rt, "QQQ"), 1);
    EXPECT_EQ(str(target), "QXYZ1");
  });
}

// Ordering is byte by byte, with a prefix first ("AB" before "ABC"). Upper case comes before lower
// case, and a byte above 0x7F sorts after "A", so bytes compare as unsigned.
TEST(TextOps, StringOrder) {
  Harness h;
  h.run([](Runtime& rt, Console&) {
    auto lt = [&](const char* a, const char* b) { return compare(Text(rt, a), Text(rt, b)) < 0; };
    EXPECT_TRUE(lt("", "A"));
    EXPECT_TRUE(lt("AB", "ABC"));
    EXPECT_TRUE(lt("ABC", "B"));
    EXPECT_TRUE(lt("Z", "a"));
    EXPECT_TRUE(lt("09", "10"));
    EXPECT_TRUE(lt("A", "\x80"));
    EXPECT_EQ(compare(Text(rt, "AB"), Text(rt, "AB")), 0);
  });
}

// Each case has one argument out of range: a zero start, a negative count, a code outside 0 to
// 255, the code of an empty text, repeating an empty text, an overwrite past the end, or a join
// whose 40000 bytes are refused although each 20000-byte half was accepted.
TEST(TextOps, OutOfRangeArgumentsAreIllegalFunctionCalls) {
  const std::vector<std::function<void(Runtime&)>> cases = {
      [](Runtime& rt) { middle(rt, Text(rt, "HELLO"), 0, 1); },
      [](Runtime& rt) { middle(rt, Text(rt, "HELLO"), 1, -1); },
      [](Runtime& rt) { left(rt, Text(rt, "A"), -1); },
      [](Runtime& rt) { right(rt, Text(rt, "A"), -1); },
      [](Runtime& rt) { blanks(rt, -1); },
      [](Runtime& rt) { repeated(rt, 2, Text()); },
      [](Runtime& rt) { repeated(rt, -1, Text(rt, "A")); },
      [](Runtime& rt) { character(rt, 256); },
      [](Runtime& rt) { character(rt, -1); },
      [](Runtime& rt) { code(rt, Text()); },
      [](Runtime& rt) { find(rt, 0, Text(rt, "A"), Text(rt, "A")); },
      [](Runtime& rt) { Text t; overwrite(rt, t, 1, Text(rt, "A")); },
      [](Runtime& rt) { Text t(rt, "AB"); overwrite(rt, t, 3, Text(rt, "A")); },
      [](Runtime& rt) { Text t(rt, "AB"); overwrite(rt, t, 1, Text(rt, "A"), -1); },
      [](Runtime& rt) { Text big = blanks(rt, 20000); join(rt, big, big); },
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(failure_of(cases[i]), "Illegal function call") << "case " << i;
  }
}

// The vector keeps every text alive, so the loop ends only when allocation fails and the program
// stops.
TEST(TextOps, StringSpaceRunsOut) {
  EXPECT_EQ(failure_of([](Runtime& rt) {
              std::vector<Text> kept;
              for (;;) kept.push_back(blanks(rt, 1000));
            }),
            "Out of string space");
}

// Each round drops the previous texts, which reach at most 598 bytes for i % 300 = 299. Once every
// text has gone out of scope, the free count must equal the starting one, so freed space is
// reclaimed.
TEST(TextOps, FreedTextsAreReused) {
  Harness h;
  h.run([](Runtime& rt, Console&) {
    uint16_t before = rt.strings().free_bytes();
    for (int i = 0; i < 10000; ++i) {
      Text a = blanks(rt, static_cast<Int>(i % 300));
      Text b = join(rt, a, a);
      a = b;
    }
    EXPECT_EQ(rt.strings().free_bytes(), before);
  });
}

// A number as "W" (the rest below one half, or none), "W.5" (at one half
// once a double) or "W.5+" (above it), with a "-" before a negative one.
std::string shown(const Number& n) {
  std::string text = (n.negative ? "-" : "") + std::to_string(n.whole);
  if (n.fraction == Fraction::kHalf) text += ".5";
  if (n.fraction == Fraction::kAboveHalf) text += ".5+";
  return text;
}

struct NumberCase {
  const char* text;
  const char* number;
};

// Blanks inside a number are skipped (" 1 2" is 12) and reading stops at the first character that
// cannot continue it ("3:15" is 3). Empty or non-numeric text is 0. "&HFFFF" is -1 but "&H10000"
// is 65536. D works as an exponent letter, "-0" keeps its sign, and a whole part too large shows
// as 4294967295.
TEST(TextToNumber, Values) {
  const NumberCase cases[] = {
      {" 1 2", "12"}, {"3:15", "3"}, {"12AB", "12"}, {"", "0"}, {"ABC", "0"}, {":", "0"}, {"&H1F", "31"},
      {"-5", "-5"}, {"1E3", "1000"}, {"1E", "1"}, {"1d2", "100"}, {"2.5", "2.5"}, {".5", "0.5"},
      {"- 1 . 5", "-1.5"}, {"&O17", "15"}, {"&17", "15"}, {"&HFFFF", "-1"}, {"&H10000", "65536"},
      {"7.5", "7.5"}, {"1.5#", "1.5"}, {"1.5!", "1.5"}, {"12%", "12"}, {"40000&", "40000"}, {"+3", "3"},
      {"\t\r\n4", "4"}, {"1E-2", "0"}, {"& H1F", "0"}, {"15:05", "15"}, {"0.6", "0.5+"}, {"-0", "-0"},
      {"000.00250E3", "2.5"}, {"25E-1", "2.5"}, {"1E-400", "0"}, {"0E999", "0"}, {"-32768%", "-32768"},
      {"-2147483648&", "-2147483648"}, {"&H80000000", "-2147483648"}, {"99999999999", "4294967295"},
      // Near one half the text's double decides: 0.49999999999999998 is the
      // double 0.5, ...97 the one below it; 2.5 + 2e-16 is the double 2.5.
      {"0.49999999999999997", "0"}, {"0.49999999999999998", "0.5"}, {"0.50000000000000005", "0.5"},
      {"0.50000000000000006", "0.5+"}, {"2.5000000000000002", "2.5"}, {"2.5000000000000003", "2.5+"},
      {"32767.4999999999999", "32767.5"}, {"32767.499999999998", "32767"}, {"2.9999999999999999", "2.5+"},
      // The largest double and numbers that round to it.
      {"1.7976931348623157E308", "4294967295"}, {"1.79769313486231580793E308", "4294967295"},
  };
  for (const NumberCase& c : cases) {
    Harness h;
    h.run([&](Runtime& rt, Console&) { EXPECT_EQ(shown(to_number(rt, Text(rt, c.text))), c.number) << c.text; });
  }
}

// 2^1024 - 2^970, half-way between the largest double and 2^1024: from there on a double is infinite.
constexpr const char* kInfinityBound =
    "1797693134862315807937289714053034150799341327100378269361737789804449682927647509466490179775872070963302864166"
    "9288791094655554785194040263065748867150582068190890200070838367627385484581771153176447573027006985557136695962"
    "28429148198608349364752927190741684443655107043427115596995080930428801779041744977920";

// A suffix whose type cannot hold the value is a Type mismatch, and a value past the largest
// double is an Overflow even with a suffix. With E59, the 250 digits scale back to the bound's 309
// digits, so they read just under the bound, while raising the last digit puts the value above it.
// The last two cases sit just under and just over the bound's leading digits.
TEST(TextToNumber, Failures) {
  // 250 digits of the bound and an exponent fill 253 of the 255 characters read.
  const std::string digits = std::string(kInfinityBound).substr(0, 250);
  std::string raised = digits;
  ++raised.back();
  const std::pair<std::string, const char*> cases[] = {
      {"1.5%", "Type mismatch"}, {"40000%", "Type mismatch"}, {"1E3&", "Type mismatch"}, {"-32769%", "Type mismatch"},
      {"2147483648&", "Type mismatch"}, {"1E400", "Overflow"}, {"-1E309", "Overflow"}, {"1E400%", "Overflow"},
      {"&H123456789", "Overflow"}, {digits + "E59", "(no failure)"}, {raised + "E59", "Overflow"},
      {"1.797693134862315807937289714053E308", "(no failure)"}, {"1.7976931348623158079372897140531E308", "Overflow"},
  };
  for (const auto& [text, failure] : cases) {
    EXPECT_EQ(failure_of([&](Runtime& rt) {
                to_number(rt, Text(rt, text.c_str()));
                // Ending normally leaves no report, so a text that converts yields "(no failure)".
                rt.end();
              }),
              failure)
        << text;
  }
}

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -32768.5 gives -32768. 32767.5 would
// round to 32768 and overflows. "32767.4999999999999" reads as the double 32767.5, as the Values
// table shows, so it overflows too. -32768.50000000001 lies past the half and rounds to -32769.
TEST(RoundToInt, HalfGoesToEven) {
  const std::pair<const char*, int> cases[] = {{"2.5", 2},   {"3.5", 4},  {"-2.5", -2},         {"7.5", 8},
                                               {"6.5", 6},   {".5", 0},   {"1.5", 2},           {"-0.4", 0},
                                               {"1.6", 2},   {"-0", 0},   {"-32768.5", -32768}, {"32767.4", 32767}};
  Harness h;
  h.run([&](Runtime& rt, Console&) {
    for (auto [text, expected] : cases) EXPECT_EQ(round_to_int(rt, to_number(rt, Text(rt, text))), expected) << text;
  });
  for (const char* text : {"32767.5", "-32769", "32767.4999999999999", "-32768.50000000001", "1E10"}) {
    EXPECT_EQ(failure_of([&](Runtime& rt) { round_to_int(rt, to_number(rt, Text(rt, text))); }), "Overflow") << text;
  }
}

}  // namespace
}  // namespace kt::test
