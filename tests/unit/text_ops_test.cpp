#include <gtest/gtest.h>

#include "tests/unit/harness.hpp"

namespace kt::test {
namespace {

// A text operation that must stop the program: the report's first line.
std::string failure_of(const std::function<void(Runtime&)>& op) {
  Harness h;
  h.sim.redirect_stdout();
  int status = h.run_to_program_end([&](Runtime& rt, Console&) { op(rt); });
  EXPECT_EQ(status, 0);
  std::string out = h.sim.stdout_bytes();
  size_t at = out.find(" in module");
  return at == std::string::npos ? "(no failure)" : out.substr(2, at - 2);
}

TEST(TextOps, SubstringsAtTheEnds) {
  Harness h;
  h.run([](Runtime& rt, Console&) {
    Text hello(rt, "HELLO"), ab(rt, "AB");
    EXPECT_EQ(str(middle(rt, hello, 4, 2)), "LO");
    EXPECT_EQ(str(middle(rt, hello, 6, 1)), "");
    EXPECT_EQ(str(middle(rt, hello, 2)), "ELLO");
    EXPECT_EQ(str(left(rt, ab, 5)), "AB");
    EXPECT_EQ(str(right(rt, ab, 5)), "AB");
    EXPECT_EQ(str(right(rt, hello, 2)), "LO");
    EXPECT_EQ(str(left(rt, hello, 0)), "");
    EXPECT_EQ(str(join(rt, ab, hello)), "ABHELLO");
    EXPECT_EQ(str(blanks(rt, 0)), "");
    EXPECT_EQ(str(blanks(rt, 3)), "   ");
    EXPECT_EQ(str(repeated(rt, 3, hello)), "HHH");
    EXPECT_EQ(str(character(rt, 65)), "A");
    EXPECT_EQ(code(rt, Text(rt, "\xC4")), 0xC4);
  });
}

TEST(TextOps, Find) {
  Harness h;
  h.run([](Runtime& rt, Console&) {
    Text empty, abc(rt, "ABC"), r(rt, "/R"), arb(rt, "A/RB");
    EXPECT_EQ(find(rt, 1, empty, empty), 0);
    EXPECT_EQ(find(rt, 1, empty, abc), 0);
    EXPECT_EQ(find(rt, 3, abc, empty), 3);
    EXPECT_EQ(find(rt, 4, abc, empty), 0);
    EXPECT_EQ(find(rt, arb, r), 2);
    EXPECT_EQ(find(rt, 3, arb, r), 0);
    EXPECT_EQ(find(rt, abc, Text(rt, "BCD")), 0);
  });
}

TEST(TextOps, OverwriteKeepsTheLength) {
  Harness h;
  h.run([](Runtime& rt, Console&) {
    Text target(rt, "ABCDE");
    overwrite(rt, target, 2, Text(rt, "XYZ12345"));
    EXPECT_EQ(str(target), "AXYZ1");
    overwrite(rt, target, 1, Text(rt, "QQQ"), 1);
    EXPECT_EQ(str(target), "QXYZ1");
  });
}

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

TEST(TextOps, StringSpaceRunsOut) {
  EXPECT_EQ(failure_of([](Runtime& rt) {
              std::vector<Text> kept;
              for (;;) kept.push_back(blanks(rt, 1000));
            }),
            "Out of string space");
}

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

struct NumberCase {
  const char* text;
  double value;
};

TEST(TextToNumber, Values) {
  const NumberCase cases[] = {
      {" 1 2", 12}, {"3:15", 3}, {"12AB", 12}, {"", 0}, {"ABC", 0}, {":", 0}, {"&H1F", 31},
      {"-5", -5}, {"1E3", 1000}, {"1E", 1}, {"1d2", 100}, {"2.5", 2.5}, {".5", 0.5}, {"- 1 . 5", -1.5},
      {"&O17", 15}, {"&17", 15}, {"&HFFFF", -1}, {"&H10000", 65536}, {"7.5", 7.5}, {"1.5#", 1.5},
      {"1.5!", 1.5}, {"12%", 12}, {"40000&", 40000}, {"+3", 3}, {"\t\r\n4", 4}, {"1E-2", 0.01},
      {"& H1F", 0}, {"15:05", 15},
  };
  for (const NumberCase& c : cases) {
    Harness h;
    h.run([&](Runtime& rt, Console&) { EXPECT_DOUBLE_EQ(to_number(rt, Text(rt, c.text)), c.value) << c.text; });
  }
}

TEST(TextToNumber, Failures) {
  EXPECT_EQ(failure_of([](Runtime& rt) { to_number(rt, Text(rt, "1.5%")); }), "Type mismatch");
  EXPECT_EQ(failure_of([](Runtime& rt) { to_number(rt, Text(rt, "40000%")); }), "Type mismatch");
  EXPECT_EQ(failure_of([](Runtime& rt) { to_number(rt, Text(rt, "1E3&")); }), "Type mismatch");
  EXPECT_EQ(failure_of([](Runtime& rt) { to_number(rt, Text(rt, "1E400")); }), "Overflow");
  EXPECT_EQ(failure_of([](Runtime& rt) { to_number(rt, Text(rt, "&H123456789")); }), "Overflow");
}

TEST(RoundToInt, HalfGoesToEven) {
  const std::pair<double, int> cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {7.5, 8}, {6.5, 6},
                                          {-32768.5, -32768}, {32767.4, 32767}, {-0.4, 0}, {1.6, 2}};
  Harness h;
  h.run([&](Runtime& rt, Console&) {
    for (auto [value, expected] : cases) EXPECT_EQ(round_to_int(rt, value), expected) << value;
  });
  EXPECT_EQ(failure_of([](Runtime& rt) { round_to_int(rt, 32767.5); }), "Overflow");
  EXPECT_EQ(failure_of([](Runtime& rt) { round_to_int(rt, -32769); }), "Overflow");
}

}  // namespace
}  // namespace kt::test
