#include <gtest/gtest.h>

#include <regex>

#include "screen/screen_copy.hpp"
#include "tests/unit/adapter_memory.hpp"
#include "tests/unit/traced_machine.hpp"

namespace kt::test {
namespace {

constexpr int kCells = 2000;

// Whether the trace is HEAD followed by EACH once for every cell. The cells
// are matched one by one: one regular expression over a trace of thousands of
// accesses recurses deeply enough to overflow the stack.
bool matches(const std::string& kinds, const char* head, const char* each) {
  const auto flags = std::regex_constants::match_continuous;
  std::smatch m;
  auto at = kinds.cbegin();
  if (!std::regex_search(at, kinds.cend(), m, std::regex(head), flags)) return false;
  at = m[0].second;
  const std::regex cell(each);
  for (int i = 0; i < kCells; ++i) {
    if (!std::regex_search(at, kinds.cend(), m, cell, flags)) return false;
    at = m[0].second;
  }
  return at == kinds.cend();
}

// Save, overwrite, restore with each direct flag: the page is back as it was,
// one word per retrace with the flag 0, a plain copy otherwise.
TEST(ScreenCopy, SaveAndRestoreRoundTrip) {
  // What the trace shows for each cell saved and restored, after the set-up (b+).
  struct Case {
    Int direct;
    const char* saved;
    const char* restored;
  };
  const Case cases[] = {
      {0, "1*0D0*1RE", "1*0D0*1WE"},
      {1, "R", "W"},
      {-1, "R", "W"},
      {256, "R", "W"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direct " << c.direct);
    Harness h;
    EmulatedPc& pc = h.sim.pc();
    fill_pattern(pc, kColourMemory, kCells, 1);
    Memory original = snapshot(pc);
    std::vector<Int> cells(kCells);
    TracedMachine traced(h.sim);
    run_traced(h, traced, [&](Runtime& rt) {
      IntArray buffer{cells.data(), 1, kCells};
      traced.clear();
      scr_save(rt, buffer, 0, c.direct);
      EXPECT_TRUE(matches(traced.kinds(), "b+", c.saved));
      fill_pattern(pc, kColourMemory, kCells, 2);
      traced.clear();
      scr_rest(rt, buffer, 0, c.direct);
      EXPECT_TRUE(matches(traced.kinds(), "b+", c.restored));
      EXPECT_STREQ(rt.module(), "KORVEL");
    });
    for (int k = 0; k < kCells; ++k) ASSERT_EQ(static_cast<uint16_t>(cells[k]), pattern_word(k, 1)) << k;
    EXPECT_EQ(changes(original, pc), ByteChanges{});
    EXPECT_TRUE(h.sim.interrupts_enabled());
  }
}

// Where the 2000 cells are, and which status port paces them: the adapter is
// colour only for a port whose low byte is D4h.
TEST(ScreenCopy, CopiesTheCellsWhereThePageLies) {
  struct Case {
    const char* name;
    uint16_t crt_port, columns, page_size;
    Int page;
    uint32_t start;
    uint16_t status_port;
  };
  const Case cases[] = {
      {"page 0", 0x3D4, 80, 4096, 0, 0xB8000, 0x3DA},
      {"page 1", 0x3D4, 80, 4096, 1, 0xB9000, 0x3DA},
      {"page size word counts", 0x3D4, 80, 2000, 2, 0xB8FA0, 0x3DA},
      {"40 columns still 2000 cells", 0x3D4, 40, 2048, 1, 0xB8800, 0x3DA},
      {"monochrome ignores page", 0x3B4, 80, 4096, 5, 0xB0000, 0x3BA},
      {"port 3C4h is monochrome", 0x3C4, 80, 4096, 1, 0xB0000, 0x3CA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    EmulatedPc& pc = h.sim.pc();
    set_bios_video(pc, c.crt_port, c.columns, c.page_size);
    fill_pattern(pc, c.start, kCells, 3);
    std::vector<Int> cells(kCells);
    TracedMachine traced(h.sim);
    vid_save(traced, cells.data(), c.page, 0);
    EXPECT_EQ(traced.ports_read(), std::set<uint16_t>{c.status_port});
    for (int k = 0; k < kCells; ++k) ASSERT_EQ(static_cast<uint16_t>(cells[k]), pattern_word(k, 3)) << k;

    for (int k = 0; k < kCells; ++k) cells[k] = static_cast<Int>(pattern_word(k, 4));
    Memory before = snapshot(pc);
    vid_rest(h.sim, cells.data(), c.page, 1);
    ByteChanges written = changes(before, pc);
    ASSERT_FALSE(written.empty());
    EXPECT_GE(written.begin()->first, c.start);
    EXPECT_LT(written.rbegin()->first, c.start + 2 * kCells);
    for (int k = 0; k < kCells; ++k) ASSERT_EQ(word_at(pc, c.start + 2u * k), pattern_word(k, 4)) << k;
  }
}

// The copy starts at the array's first element, whatever its lower bound, and
// stays within its 2000 elements.
TEST(ScreenCopy, ArraysFromElementZeroOrOne) {
  for (Int lower : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "lower bound " << lower);
    Harness h;
    fill_pattern(h.sim.pc(), kColourMemory, kCells, 5);
    constexpr Int kSentinel = 0x1234;
    std::vector<Int> storage(kCells + 2, kSentinel);  // one spare element either side
    h.run([&](Runtime& rt, Console&) {
      IntArray buffer{storage.data() + 1, lower, static_cast<Int>(lower + kCells - 1)};
      scr_save(rt, buffer, 0, 1);
    });
    EXPECT_EQ(storage.front(), kSentinel);
    EXPECT_EQ(storage.back(), kSentinel);
    for (int k = 0; k < kCells; ++k) ASSERT_EQ(static_cast<uint16_t>(storage[k + 1]), pattern_word(k, 5)) << k;
  }
}

TEST(ScreenCopy, ArrayWithoutStorageIsSubscriptOutOfRange) {
  struct Case {
    const char* report;
    void (*copy)(Runtime&, IntArray&, const Int&, const Int&);
  };
  const Case cases[] = {
      {"Subscript out of range in module SCRSAVE  at address ", scr_save},
      {"Subscript out of range in module SCRREST  at address ", scr_rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    Harness h;
    h.sim.redirect_stdout();
    TracedMachine traced(h.sim);
    int status = run_traced(h, traced, [&](Runtime& rt) {
      IntArray released{};
      traced.clear();
      c.copy(rt, released, 0, 0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h.sim.stdout_bytes().substr(0, 2 + std::string(c.report).size()), "\r\n" + std::string(c.report));
    EXPECT_EQ(traced.kinds().find_first_of("RW01"), std::string::npos) << "copied before failing";
  }
}

}  // namespace
}  // namespace kt::test
