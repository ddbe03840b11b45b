#include <gtest/gtest.h>

#include "machine/hosted/clock.hpp"

namespace kt::test {
namespace {

TEST(HostedClock, WaitForATickCountEndsAtItsFirstMillisecond) {
  for (uint64_t ms : {0ull, 1ull, 54ull, 55ull, 9999ull, 86400000ull}) {
    for (uint32_t ahead : {0u, 1u, 2u, 182u}) {
      const uint32_t ticks = bios_ticks(ms) + ahead;
      const uint32_t wait = ms_until_ticks(ms, ticks);
      EXPECT_GE(bios_ticks(ms + wait), ticks) << ms << " + " << ahead;
      if (wait > 0) {
        EXPECT_LT(bios_ticks(ms + wait - 1), ticks) << ms << " + " << ahead;
      }
      EXPECT_EQ(wait == 0, ahead == 0) << ms << " + " << ahead;
    }
  }
}

// Time left out (a stop) holds the clock back, but never takes back what it
// has shown: a time-out never sees its start in the future.
TEST(HostedClock, TimeLeftOutHoldsTheClockBackButNeverBackwards) {
  ElapsedClock clock(1000);
  EXPECT_EQ(clock.at(1500), 500u);
  clock.leave_out(300, 1900);  // stopped from 1600 to 1900
  EXPECT_EQ(clock.at(1900), 600u);
  EXPECT_EQ(clock.at(2000), 700u);
  clock.leave_out(5000, 2100);  // more than could have been stopped
  EXPECT_EQ(clock.at(2100), 700u) << "back to what it showed, no further";
  EXPECT_EQ(clock.at(2150), 750u);
  clock.leave_out(UINT64_MAX, 2200);
  EXPECT_EQ(clock.at(2200), 750u);
  EXPECT_EQ(clock.at(900), 750u) << "a reading from before the start keeps what was shown";
}

}  // namespace
}  // namespace kt::test
