/*
 * Checks get_key, which waits for one of six named keys and returns that key's name, and set_exit,
 * whose value becomes the status of the program's end. Keys are queued on the sim with arrival
 * times before the body runs. The sim clock after get_key therefore shows which key it returned
 * on.
 */
#include <gtest/gtest.h>

#include "menu/get_key.hpp"
#include "menu/set_exit.hpp"
#include "tests/unit/harness.hpp"

namespace kt::test {
namespace {

using namespace sim_keys;

// The low bytes of these two, 0x0D and 0x1B, are those of Enter and Esc, and get_key names them CR
// and ESC.
constexpr uint16_t kCtrlM = 0x320D;
constexpr uint16_t kCtrlBracket = 0x1A1B;
constexpr uint16_t kKeypadEnter = 0xE00D;
constexpr uint16_t kKeypadDown = 0x5000;  // Num Lock off: the arrow's own code
constexpr uint16_t kKeypad2 = 0x5032;     // Num Lock on: the digit
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kHome = 0x4700;

struct KeyCase {
  std::vector<uint16_t> keys;  // pressed one after the other, 50 ms apart
  std::string name;
};

// Every key outside the six is dropped. In the last case, RIGHT is returned after nine dropped
// keys, at the moment it arrives.
TEST(GetKey, NamesTheSixKeysAndDropsEverythingBefore) {
  const KeyCase cases[] = {
      {{kDown}, "DOWN"},
      {{kUp}, "UP"},
      {{kLeft}, "LEFT"},
      {{kRight}, "RIGHT"},
      {{kEnter}, "CR"},
      {{kEsc}, "ESC"},
      {{kGreyUp}, "UP"},
      {{kKeypadDown}, "DOWN"},
      {{kCtrlM}, "CR"},
      {{kCtrlBracket}, "ESC"},
      {{kKeypadEnter}, "CR"},
      {{kA, kSpace, kTab, kF1, kAltP, kHome, kKeypad2, kCtrlUp, kA, kRight}, "RIGHT"},
  };
  for (const KeyCase& c : cases) {
    Harness h;
    const uint64_t start = h.sim.now_ms();
    for (size_t i = 0; i < c.keys.size(); ++i) h.sim.add_key(start + 1000 + 50 * i, c.keys[i]);
    h.sim.add_key(start + 60000, kA);  // a later key is not read
    h.run([&](Runtime&, Console& console) {
      EXPECT_EQ(str(get_key(console)), c.name) << c.keys.size() << " keys";
      // It returned when the last key went down, having dropped the others.
      EXPECT_EQ(h.sim.now_ms(), start + 1000 + 50 * (c.keys.size() - 1)) << c.name;
      // The dropped keys are gone from the buffer, not merely skipped.
      EXPECT_FALSE(h.sim.key_ready());
    });
  }
}

// With redirected input a NUL and 'P' are plain bytes, only CR and ESC bytes are named, and LF
// does not count as CR.
TEST(GetKey, RedirectedInputNamesOnlyCrAndEsc) {
  const std::pair<std::string, std::string> cases[] = {
      {"\r", "CR"},
      {"\x1b", "ESC"},
      {std::string("\0P", 2) + "HKMx \n\r", "CR"},  // a byte 0 is not an extended key here
      {"\x1b\r", "ESC"},
  };
  for (const auto& [input, name] : cases) {
    Harness h;
    h.sim.redirect_stdin(input);
    h.run([&](Runtime&, Console& console) { EXPECT_EQ(str(get_key(console)), name); });
  }
}

// Running out of input before a named key ends the program with the status set_exit left, or 0
// when it was never called.
TEST(GetKey, EndOfRedirectedInputEndsTheProgramWithTheStatusSoFar) {
  for (Int status : {0, 7}) {
    Harness h;
    h.sim.redirect_stdin("ab");
    int exit_status = h.run_to_program_end([&](Runtime& rt, Console& console) {
      if (status != 0) set_exit(rt, status);
      get_key(console);
    });
    EXPECT_EQ(exit_status, status);
  }
}

// Only the last value counts, and only its low byte: 260 gives 4, 256 gives 0 and -1 gives 255.
// With no call the status is 0.
TEST(SetExit, LowByteOfTheLastValueIsTheStatusOfAnyEnd) {
  const std::pair<std::vector<Int>, int> cases[] = {
      {{}, 0}, {{3}, 3}, {{0}, 0}, {{2, 5}, 5}, {{260}, 4}, {{256}, 0}, {{258}, 2}, {{-1}, 255},
  };
  for (const auto& [values, status] : cases) {
    Harness h;
    EXPECT_EQ(h.run([&](Runtime& rt, Console&) {
      for (Int value : values) set_exit(rt, value);
    }),
              status);
    Harness failing;  // a fatal error report ends with it too
    failing.sim.redirect_stdout();
    EXPECT_EQ(failing.run_to_program_end([&](Runtime& rt, Console&) {
      for (Int value : values) set_exit(rt, value);
      rt.fail(Error::kOverflow);
    }),
              status);
  }
}

}  // namespace
}  // namespace kt::test
