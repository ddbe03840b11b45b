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

}  // namespace
}  // namespace kt::test
