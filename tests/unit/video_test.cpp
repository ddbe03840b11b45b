/*
 * Checks make_attr and vid_put against an emulated PC. Placement cases set the BIOS video words,
 * snapshot memory and compare exactly the bytes that change. Timing cases run vid_put on a
 * TracedMachine and match its sequence of event kinds against a regular expression, together with
 * the status ports read.
 */
#include <gtest/gtest.h>

#include <regex>

#include "screen/video.hpp"
#include "tests/unit/adapter_memory.hpp"
#include "tests/unit/traced_machine.hpp"

namespace kt::test {
namespace {

// The table fits attribute = (fg & 15) | (fg & 16) << 3 | (bg & 7) << 4 | (bg & 8) << 4. Either
// argument's extra bit sets 0x80: 7 on 9 gives 0x97, 39 on 0 gives 0x07, and -1 on -1 gives 0xFF.
// The value form and the out-parameter form must agree.
TEST(MakeAttr, BothFormsComposeTheAttribute) {
  struct Case {
    Int foreground, background, attribute;
  };
  const Case cases[] = {
      {7, 0, 0x07},  {0, 7, 0x70},  {0, 2, 0x20},  {4, 2, 0x24},  {2, 0, 0x02},   {31, 1, 0x9F},
      {16, 0, 0x80}, {15, 8, 0x8F}, {23, 1, 0x97}, {7, 9, 0x97},  {39, 0, 0x07},  {-1, -1, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.foreground << ", " << c.background);
    EXPECT_EQ(make_attr(c.foreground, c.background), c.attribute);
    Int result = -1;
    make_attr(c.foreground, c.background, result);
    EXPECT_EQ(result, c.attribute);
  }
}

// "AB" written at a place: where its two cells land, found through the BIOS
// words, with 16-bit offsets that wrap.
TEST(VidPut, CellsLandWhereTheBiosWordsPlaceThem) {
  struct Case {
    const char* name;
    uint16_t crt_port, columns, page_size;
    Int row, column, page, attribute;
    uint32_t first, second;  // linear addresses of the two cells
    uint8_t stored_attribute;
  };
  // The offset is page * page_size + ((row - 1) * columns + column - 1) * 2, kept to 16 bits, in
  // B800h memory (B000h for port 3B4h). For example, page 3, row 2, column 5 gives 12288 + 84 * 2
  // = 0x30A8, or 0xBB0A8. Only the columns word's low byte is used, rows wrap at 256, and the
  // stored attribute is the low byte.
  const Case cases[] = {
      {"origin", 0x3D4, 80, 4096, 1, 1, 0, 0x1E, 0xB8000, 0xB8002, 0x1E},
      {"page 1", 0x3D4, 80, 4096, 1, 1, 1, 0x1E, 0xB9000, 0xB9002, 0x1E},
      {"page 3 row 2 column 5", 0x3D4, 80, 4096, 2, 5, 3, 0x1E, 0xBB0A8, 0xBB0AA, 0x1E},
      {"page size word counts", 0x3D4, 80, 2000, 1, 1, 2, 0x1E, 0xB8FA0, 0xB8FA2, 0x1E},
      {"page -1 wraps", 0x3D4, 80, 0xFFFF, 1, 1, -1, 0x1E, 0xB8001, 0xB8003, 0x1E},
      {"40 columns", 0x3D4, 40, 4096, 2, 1, 0, 0x1E, 0xB8050, 0xB8052, 0x1E},
      {"column word low byte", 0x3D4, 0x0150, 4096, 2, 1, 0, 0x1E, 0xB80A0, 0xB80A2, 0x1E},
      {"monochrome ignores page", 0x3B4, 80, 4096, 2, 1, 3, 0x1E, 0xB00A0, 0xB00A2, 0x1E},
      {"port 3C4h is colour", 0x3C4, 80, 4096, 1, 1, 1, 0x1E, 0xB9000, 0xB9002, 0x1E},
      {"past column 80", 0x3D4, 80, 4096, 3, 80, 0, 0x1E, 0xB81DE, 0xB81E0, 0x1E},
      {"column 0 ends the row above", 0x3D4, 80, 4096, 2, 0, 0, 0x1E, 0xB809E, 0xB80A0, 0x1E},
      {"row 1 column 0 wraps the segment", 0x3D4, 80, 4096, 1, 0, 0, 0x1E, 0xC7FFE, 0xB8000, 0x1E},
      {"row 1 column 0 of page 1", 0x3D4, 80, 4096, 1, 0, 1, 0x1E, 0xB8FFE, 0xB9000, 0x1E},
      {"row 0 is row 256", 0x3D4, 80, 4096, 0, 1, 0, 0x1E, 0xC1F60, 0xC1F62, 0x1E},
      {"row 257 is row 1", 0x3D4, 80, 4096, 257, 1, 0, 0x1E, 0xB8000, 0xB8002, 0x1E},
      {"attribute above 255", 0x3D4, 80, 4096, 1, 1, 0, 0x1234, 0xB8000, 0xB8002, 0x34},
      {"attribute -1", 0x3D4, 80, 4096, 1, 1, 0, -1, 0xB8000, 0xB8002, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    EmulatedPc& pc = h.sim.pc();
    set_bios_video(pc, c.crt_port, c.columns, c.page_size);
    Memory before = snapshot(pc);
    // Direct flag 1 stores without waiting for a retrace.
    h.run([&](Runtime& rt, Console&) { vid_put(rt.machine(), Text(rt, "AB"), c.row, c.column, c.attribute, c.page, 1); });
    ByteChanges expected = {{c.first, 'A'}, {c.first + 1, c.stored_attribute},
                            {c.second, 'B'}, {c.second + 1, c.stored_attribute}};
    EXPECT_EQ(changes(before, pc), expected);
  }
}

TEST(VidPut, EmptyTextTouchesNothing) {
  Harness h;
  TracedMachine traced(h.sim);
  run_traced(h, traced, [&](Runtime&) {
    traced.clear();
    vid_put(traced, Text(), 2, 0, 0x1E, 1, 0);
    // Not even the BIOS words are read for an empty text.
    EXPECT_EQ(traced.kinds(), "");
  });
}

// The adapter is looked up on every call: after set_mono the second cell lands in monochrome
// memory, while the first stays at the colour origin.
TEST(VidPut, FollowsAChangeOfAdapterBetweenCalls) {
  Harness h;
  h.run([&](Runtime& rt, Console&) {
    vid_put(rt.machine(), Text(rt, "A"), 1, 1, 0x1E, 0, 1);
    h.sim.pc().set_mono(true);
    vid_put(rt.machine(), Text(rt, "B"), 1, 1, 0x1E, 0, 1);
  });
  EXPECT_EQ(word_at(h.sim.pc(), kColourMemory), 0x1E41);
  EXPECT_EQ(word_at(h.sim.pc(), kMonoMemory), 0x1E42);
}

// Direct flag 0: one cell per retrace, stored right at its start, interrupts
// off from before the wait until the store. Every other value stores at once.
TEST(VidPut, DirectFlagZeroStoresEachCellAtARetrace) {
  struct Case {
    Int direct;
    bool mono;
    const char* pattern;
    std::set<uint16_t> ports;
  };
  // "D1*00*1WE" per cell: with interrupts off, any retrace already under way is skipped, at least
  // one 0 is seen, and the first 1 after it is the start at which the cell is stored. Only exactly
  // 0 waits; 256 and -1 store at once and read no port.
  const Case cases[] = {
      {0, false, "b+(D1*00*1WE){3}", {0x3DA}},
      {0, true, "b+(D1*00*1WE){3}", {0x3BA}},
      {256, false, "b+W{3}", {}},
      {-1, false, "b+W{3}", {}},
      {1, false, "b+W{3}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direct " << c.direct << (c.mono ? " mono" : " colour"));
    Harness h;
    h.sim.pc().set_mono(c.mono);
    TracedMachine traced(h.sim);
    run_traced(h, traced, [&](Runtime& rt) {
      Text text(rt, "ABC");
      traced.clear();
      vid_put(traced, text, 1, 1, 0x1E, 0, c.direct);
    });
    EXPECT_TRUE(std::regex_match(traced.kinds(), std::regex(c.pattern))) << traced.kinds();
    EXPECT_EQ(traced.ports_read(), c.ports);
    EXPECT_TRUE(h.sim.interrupts_enabled());
    EXPECT_EQ(h.sim.row_text(0).substr(0, 3), "ABC");
  }
}

}  // namespace
}  // namespace kt::test
