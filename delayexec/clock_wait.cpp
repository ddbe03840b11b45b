#include "delayexec/clock_wait.hpp"

#include "common/text_ops.hpp"

namespace kt {
namespace {

constexpr int32_t kHourPauseSeconds = 10;

// The clock text rounds to the nearest second, so it next changes when the
// hundredths pass 50.
uint32_t ms_until_clock_text_changes(const TimeOfDay& now) {
  int hundredths = now.hundredths < 50 ? 50 - now.hundredths : 150 - now.hundredths;
  return static_cast<uint32_t>(hundredths) * 10;
}

// The clock text, read afresh, at the cursor. A redirected output gets a
// line only when the text differs from the one last written there (once a
// second): a machine that cannot idle comes here thousands of times a second.
// The text is kept for that comparison only.
void print_clock(Console& console, Text& last_written) {
  Text clock = console.clock_text();
  const bool redirected = !console.runtime().stdout_console();
  if (redirected && compare(clock, last_written) == 0) return;
  console.print_line(clock);
  if (redirected) last_written = clock;
}

}  // namespace

void wait_for_hour(Console& console, const Text& hour) {
  Runtime& rt = console.runtime();
  // The test looks at the reading taken before the last pause, so the phase
  // ends one pause after the hour has come.
  Text reading = console.clock_text();
  while (compare(left(rt, reading, 2), hour) < 0) {
    reading = console.clock_text();
    console.place_cursor(2, 1, 0);
    console.print_line(console.clock_text());
    console.pause(kHourPauseSeconds);
  }
}

void wait_for_minute(Console& console, const Text& minute) {
  Runtime& rt = console.runtime();
  Machine& machine = rt.machine();
  Text last_written;
  for (;;) {
    Text reading = console.clock_text();
    console.place_cursor(1, 1, 0);
    print_clock(console, last_written);
    if (compare(middle(rt, reading, 4, 2), minute) >= 0) return;
    // Nothing on screen can change before the clock text does: sleep till then.
    machine.idle(ms_until_clock_text_changes(machine.time_of_day()));
  }
}

}  // namespace kt
