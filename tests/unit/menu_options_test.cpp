// korvel's opt-in extensions through KORVEL_OPTIONS: the words, and each
// key and mouse event against the bar's line, the exit status and the time.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "menu/korvel.hpp"
#include "menu/menu_options.hpp"
#include "tests/unit/harness.hpp"

namespace kt::test {
namespace {

using namespace sim_keys;
using Kind = MouseEvent::Kind;

TEST(MenuOptions, Words) {
  const struct { const char* value; bool keys; bool mouse; Int line; Int timeout; } cases[] = {
      {"", false, false, 0, 0},
      {"keys", true, false, 0, 0},
      {"KEYS,Mouse", true, true, 0, 0},
      {" \tkeys , , mouse ", true, true, 0, 0},
      {"default=3 TIMEOUT=3600", false, false, 3, 3600},
      {"KEYSX MOUSE2 FOO DEFAULT DEFAULT= DEFAULT=x1 TIMEOUT=-1", false, false, 0, 0},
      {"DEFAULT=0 TIMEOUT=0 TIMEOUT=3601 TIMEOUT=99999999999", false, false, 0, 0},
      {"DEFAULT=2 DEFAULT=5", false, false, 5, 0},  // the last one counts
      {"DEFAULT=3 DEFAULT=9 TIMEOUT=2 TIMEOUT=3601", false, false, 3, 2},  // of those that can be
  };
  for (const auto& c : cases) {
    const MenuOptions options = parse_menu_options(c.value);
    EXPECT_EQ(options.keys, c.keys) << c.value;
    EXPECT_EQ(options.mouse, c.mouse) << c.value;
    EXPECT_EQ(options.default_line, c.line) << c.value;
    EXPECT_EQ(options.timeout_seconds, c.timeout) << c.value;
  }
}

// What happens to the menu "10 5 red green blue gray" (selections on rows 6
// to 9, columns 10 to 16, " GREEN " the widest, and the blank column 17;
// the side borders in columns 9 and 18): keys and mouse events
// 100 ms apart.
using Input = std::variant<uint16_t, MouseEvent>;

struct MenuRun {
  int status;
  uint64_t ended_ms;  // from the start
  uint32_t waits;
  bool mouse_watched_after;
};

MenuRun run_menu(const char* options, const std::vector<Input>& inputs) {
  Harness h;
  if (options != nullptr) h.sim.set_env(std::string("KORVEL_OPTIONS=") + options);
  h.sim.set_tail("10 5 red green blue gray");
  const uint64_t start = h.sim.now_ms();
  for (size_t i = 0; i < inputs.size(); ++i) {
    const uint64_t at = start + 100 * (i + 1);
    if (const uint16_t* key = std::get_if<uint16_t>(&inputs[i])) h.sim.add_key(at, *key);
    else h.sim.add_mouse(at, std::get<MouseEvent>(inputs[i]));
  }
  const int status = h.sim.run([](Machine& m) { run_korvel(m); });
  return {status, h.sim.now_ms() - start, h.sim.waits(), h.sim.mouse_watched()};
}

constexpr uint16_t kHome = 0x4700, kEnd = 0x4F00, kPgUp = 0x4900, kPgDn = 0x5100;
constexpr uint16_t key(char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); }
constexpr MouseEvent click(int row, int column) {  // 1-based, as the screen counts
  return {Kind::kLeftRelease, static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1)};
}

TEST(MenuOptions, KeysMouseAndDefaultAgainstTheBar) {
  const MouseEvent wheel_down{Kind::kWheelDown, 0, 0}, wheel_up{Kind::kWheelUp, 0, 0};
  const struct { const char* options; std::vector<Input> inputs; int status; } cases[] = {
      // Without the variable, or with other words, every extended key is swallowed.
      {nullptr, {kEnd, kPgDn, key('3'), key('g'), kEnter}, 1},
      {"MOUSE DEFAULT=7", {kEnd, key('3'), kEnter}, 1},
      {"", {click(8, 12), wheel_down, kEnter}, 1},
      // KEYS
      {"keys", {kEnd, kEnter}, 4},
      {"keys", {kPgDn, kHome, kEnter}, 1},
      {"keys", {kEnd, kPgUp, kDown, kEnter}, 2},
      {"keys", {key('3'), kEnter}, 3},
      {"keys", {key('3'), key('9'), key('5'), kEnter}, 3},  // beyond the last line: swallowed
      {"keys", {key('g'), kEnter}, 2},
      {"keys", {key('g'), key('G'), kEnter}, 4},  // GREEN, then GRAY
      {"keys", {key('g'), key('g'), key('g'), kEnter}, 2},  // wrapping
      {"keys", {key('x'), key('!'), kEnter}, 1},
      {"keys", {key('4'), kEsc}, 0},
      // DEFAULT
      {"DEFAULT=3", {kEnter}, 3},
      {"DEFAULT=3", {kDown, kEnter}, 4},
      {"DEFAULT=5", {kEnter}, 1},  // more than the lines: ignored
      {"DEFAULT=2", {kEsc}, 0},
      // MOUSE: a click picks; the wheel moves as Up and Down do
      {"mouse", {click(8, 12)}, 3},
      {"mouse", {click(9, 10)}, 4},
      {"mouse", {click(6, 17)}, 1},  // the interior's blank last column
      {"mouse", {click(8, 9), click(8, 18), click(5, 12), click(10, 12), kEnter}, 1},  // frame and outside
      {"mouse", {MouseEvent{Kind::kOtherRelease, 7, 11}, kEnter}, 1},
      {"mouse", {wheel_down, wheel_down, kEnter}, 3},
      {"mouse", {wheel_up, kEnter}, 4},
      {"mouse keys", {kEnd, click(7, 11)}, 2},
  };
  for (const auto& c : cases) {
    const MenuRun run = run_menu(c.options, c.inputs);
    EXPECT_EQ(run.status, c.status) << (c.options ? c.options : "(unset)") << ", " << c.inputs.size() << " inputs";
    EXPECT_FALSE(run.mouse_watched_after) << (c.options ? c.options : "(unset)");
  }
}

TEST(MenuOptions, TimeOutPicksTheBarsLineInOneWait) {
  const struct { const char* options; std::vector<Input> inputs; int status; uint64_t ended_ms; } cases[] = {
      {"TIMEOUT=5", {}, 1, 5000},
      {"TIMEOUT=5 DEFAULT=4", {}, 4, 5000},
      {"TIMEOUT=10", {}, 1, 10000},
  };
  for (const auto& c : cases) {
    const MenuRun run = run_menu(c.options, c.inputs);
    EXPECT_EQ(run.status, c.status) << c.options;
    // A tick is 55 ms: the time is up at the first tick of the count.
    EXPECT_NEAR(static_cast<double>(run.ended_ms), static_cast<double>(c.ended_ms), 60.0) << c.options;
    EXPECT_EQ(run.waits, 1u) << c.options;
  }
}

TEST(MenuOptions, TheFirstKeyTurnsTheTimeOutOff) {
  Harness h;
  h.sim.set_env("KORVEL_OPTIONS=TIMEOUT=2");
  h.sim.set_tail("10 5 red green blue");
  const uint64_t start = h.sim.now_ms();
  h.sim.add_key(start + 1000, key('x'));  // swallowed, yet a key
  h.sim.add_key(start + 60000, kDown);
  h.sim.add_key(start + 61000, kEnter);
  EXPECT_EQ(h.sim.run([](Machine& m) { run_korvel(m); }), 2);
  EXPECT_EQ(h.sim.now_ms() - start, 61000u);
}

}  // namespace
}  // namespace kt::test
