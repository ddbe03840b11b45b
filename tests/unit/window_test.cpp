#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>

#include "screen/window.hpp"
#include "tests/unit/adapter_memory.hpp"
#include "tests/unit/traced_machine.hpp"

namespace kt::test {
namespace {

// The window of a call; defaults: style 1, white on blue (frame 17h), title
// in yellow (1Eh), no animation, no shadow, page 0, direct.
struct Window {
  Int top, left, bottom, right;
  Int style = 1;
  Int delay = 0;
  Int shadow = 0;
  const char* title = "";
  Int foreground = 7;
  Int background = 1;
  Int title_foreground = 14;
  Int page = 0;
  Int direct = 1;
};

void draw(Runtime& rt, const Window& w) {
  windman(rt, w.top, w.left, w.bottom, w.right, w.style, w.foreground, w.background, w.delay, w.shadow,
          w.title_foreground, Text(rt, w.title), w.page, w.direct);
}

// Page 0 filled with dots in 07h, so that blanks and untouched cells differ.
void fill_dots(EmulatedPc& pc) {
  for (int k = 0; k < 2000; ++k) put_word(pc, kColourMemory + 2u * k, 0x072E);
}

// The characters of page 0, 1-based row, columns first..last, box drawing
// and shade shown as their glyphs.
std::string glyphs(const SimMachine& sim, int row, int first, int last) {
  static const std::map<uint8_t, const char*> kGlyphs = {
      {0xDA, "┌"}, {0xC4, "─"}, {0xBF, "┐"}, {0xB3, "│"}, {0xC0, "└"}, {0xD9, "┘"}, {0xC9, "╔"},
      {0xCD, "═"}, {0xBB, "╗"}, {0xBA, "║"}, {0xC8, "╚"}, {0xBC, "╝"}, {0xD6, "╓"}, {0xB7, "╖"},
      {0xD3, "╙"}, {0xBD, "╜"}, {0xD5, "╒"}, {0xB8, "╕"}, {0xD4, "╘"}, {0xBE, "╛"}, {0xDC, "▄"},
      {0xDD, "▌"}, {0xDE, "▐"}, {0xDF, "▀"}, {0xB0, "░"}};
  std::string out;
  std::string text = sim.row_text(row - 1);
  for (int column = first; column <= last; ++column) {
    uint8_t ch = static_cast<uint8_t>(text[column - 1]);
    auto glyph = kGlyphs.find(ch);
    out += glyph != kGlyphs.end() ? glyph->second : std::string(1, static_cast<char>(ch));
  }
  return out;
}

// The attributes of page 0 as letters: '.' 07h, 'f' the frame's 17h, 't' the
// title's 1Eh, '0' 00h, '8' 08h, '1' 01h, 'x' F4h; '?' anything else.
std::string attributes(const SimMachine& sim, int row, int first, int last) {
  static const std::map<uint8_t, char> kLetters = {{0x07, '.'}, {0x17, 'f'}, {0x1E, 't'}, {0x00, '0'},
                                                   {0x08, '8'}, {0x01, '1'}, {0xF4, 'x'}};
  std::string out;
  for (int column = first; column <= last; ++column) {
    auto letter = kLetters.find(sim.attribute_at(row - 1, column - 1));
    out += letter != kLetters.end() ? letter->second : '?';
  }
  return out;
}

using Picture = std::vector<std::string>;

Picture glyph_picture(const SimMachine& sim, int top, int bottom, int first, int last) {
  Picture out;
  for (int row = top; row <= bottom; ++row) out.push_back(glyphs(sim, row, first, last));
  return out;
}

Picture attribute_picture(const SimMachine& sim, int top, int bottom, int first, int last) {
  Picture out;
  for (int row = top; row <= bottom; ++row) out.push_back(attributes(sim, row, first, last));
  return out;
}

// Interior rows 3-4, columns 5-7: the frame fills rows 2-5, columns 4-8.
TEST(Windman, FrameStyles) {
  struct Case {
    Int style;
    const char *top, *side, *bottom;
  };
  const Case cases[] = {
      {1, "┌───┐", "│   │", "└───┘"}, {2, "╔═══╗", "║   ║", "╚═══╝"}, {3, "╓───╖", "║   ║", "╙───╜"},
      {4, "╒═══╕", "│   │", "╘═══╛"}, {5, "▄▄▄▄▄", "▌   ▐", "▀▀▀▀▀"}, {0, "     ", "     ", "     "},
      {6, "     ", "     ", "     "}, {-1, "     ", "     ", "     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style);
    Harness h;
    fill_dots(h.sim.pc());
    h.run([&](Runtime& rt, Console&) {
      Window w{3, 5, 4, 7};
      w.style = c.style;
      draw(rt, w);
      EXPECT_STREQ(rt.module(), "KORVEL");
    });
    auto row = [](const char* inside) { return "." + std::string(inside) + "."; };
    EXPECT_EQ(glyph_picture(h.sim, 1, 6, 3, 9),
              (Picture{".......", row(c.top), row(c.side), row(c.side), row(c.bottom), "......."}));
    EXPECT_EQ(attribute_picture(h.sim, 1, 6, 3, 9),
              (Picture{".......", ".fffff.", ".fffff.", ".fffff.", ".fffff.", "......."}));
  }
}

// The top border of a one-row window with its interior from column 5.
TEST(Windman, Titles) {
  struct Case {
    Int style, width;
    const char* title;
    const char* border;
    const char* border_attributes;
  };
  const Case cases[] = {
      {1, 5, "HELLO", "┌[HEL]┐", "fftttff"},    // cut to w - 2 characters
      {1, 5, "ABC", "┌[ABC]┐", "fftttff"},      // exactly w - 2
      {1, 6, "AB", "┌[AB]──┐", "ffttffff"},     // shorter: the rest of the border stays
      {1, 2, "XY", "┌[]┐", "ffff"},             // no room: brackets only
      {1, 1, "XY", "┌─┐", "fff"},               // too narrow: plain
      {1, 4, "", "┌────┐", "ffffff"},           // no title
      {0, 6, "AB", " [AB]   ", "ffttffff"},     // frame of blanks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "title \"" << c.title << "\" width " << c.width);
    Harness h;
    fill_dots(h.sim.pc());
    h.run([&](Runtime& rt, Console&) {
      Window w{3, 5, 3, static_cast<Int>(4 + c.width)};
      w.style = c.style;
      w.title = c.title;
      draw(rt, w);
    });
    int last = 5 + c.width;
    EXPECT_EQ(glyphs(h.sim, 2, 4, last), c.border);
    EXPECT_EQ(attributes(h.sim, 2, 4, last), c.border_attributes);
    EXPECT_EQ(glyphs(h.sim, 2, 3, 3) + glyphs(h.sim, 2, last + 1, last + 1), "..");
  }
}

// Interior row 2, columns 4-6, frame rows 1-3, columns 3-7; rows 1-5 and
// columns 1-10 shown, over dots in 07h.
TEST(Windman, Shadows) {
  const Picture plain = {"..┌───┐...", "..│   │...", "..└───┘...", "..........", ".........."};
  const Picture shaded = {"..┌───┐...", "░░│   │...", "░░└───┘...", "░░░░░.....", ".........."};
  struct Case {
    Int shadow;
    Picture glyphs;
    Picture attributes;
  };
  const Case cases[] = {
      {0, plain, {"..fffff...", "..fffff...", "..fffff...", "..........", ".........."}},
      {1, shaded, {"..fffff...", "11fffff...", "11fffff...", "11111.....", ".........."}},
      {0x1F4, shaded, {"..fffff...", "xxfffff...", "xxfffff...", "xxxxx.....", ".........."}},
      {-1, plain, {"..fffff...", "00fffff...", "00fffff...", "00000.....", ".........."}},
      {-2, plain, {"..fffff...", "88fffff...", "88fffff...", "88888.....", ".........."}},
      {-3, plain, {"..fffff...", "..fffff88.", "..fffff88.", "....88888.", ".........."}},
      {-4, plain, {"..fffff...", "..fffff88.", "..fffff88.", "....88888.", ".........."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shadow " << c.shadow);
    Harness h;
    fill_dots(h.sim.pc());
    h.run([&](Runtime& rt, Console&) {
      Window w{2, 4, 2, 6};
      w.shadow = c.shadow;
      draw(rt, w);
    });
    EXPECT_EQ(glyph_picture(h.sim, 1, 5, 1, 10), c.glyphs);
    EXPECT_EQ(attribute_picture(h.sim, 1, 5, 1, 10), c.attributes);
  }
}

// The drawings of one call, read from the order of its stores: each begins
// with its top-left corner (style 2, no title, no shadow). Shown as
// "WxH@row,column" of the interior, with "P<count>" for each pause.
std::string drawings(const TracedMachine& traced) {
  std::string out;
  int top = 0, left = 0, bottom = 0, right = 0;
  bool open = false;
  auto close = [&] {
    if (!open) return;
    out += (out.empty() ? "" : " ") + std::to_string(right - left - 1) + "x" + std::to_string(bottom - top - 1) +
           "@" + std::to_string(top + 1) + "," + std::to_string(left + 1);
    open = false;
  };
  for (const TracedMachine::Event& e : traced.events()) {
    if (e.kind == 'P') {
      close();
      out += " P" + std::to_string(e.value);
    }
    if (e.kind != 'W') continue;
    int row = e.offset / 160 + 1, column = e.offset % 160 / 2 + 1;
    if ((e.value & 0xFF) == 0xC9) {
      close();
      open = true;
      top = bottom = row;
      left = right = column;
    }
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    left = std::min(left, column);
    right = std::max(right, column);
  }
  close();
  return out;
}

TEST(Windman, OpeningAnimation) {
  struct Case {
    const char* name;
    Int top, left, bottom, right, delay;
    const char* drawings;
  };
  const Case cases[] = {
      {"20 x 5, delay 2", 10, 30, 14, 49, 2, "8x3@11,36 P75 16x5@10,32 P75 20x5@10,30 P75"},
      {"3 x 10, no pause", 5, 40, 14, 42, -1, "3x6@7,40 3x10@5,40"},
      {"6 x 4, a half rounds up", 10, 10, 13, 15, -5, "4x2@11,11 6x4@10,10"},
      {"1 x 1", 12, 40, 12, 40, 5, "1x1@12,40 P150"},
      {"no animation", 10, 30, 14, 49, 0, "20x5@10,30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    TracedMachine traced(h.sim);
    run_traced(h, traced, [&](Runtime& rt) {
      Window w{c.top, c.left, c.bottom, c.right};
      w.style = 2;
      w.delay = c.delay;
      traced.clear();
      draw(rt, w);
    });
    EXPECT_EQ(drawings(traced), c.drawings);
  }
}

// Page and direct flag reach every store, of the frame and of both kinds of
// shadow: with the flag 0 each store comes at the start of a retrace, and the
// page looks the same either way.
TEST(Windman, PageAndDirectFlagReachEveryStore) {
  for (Int shadow : {1, -3}) {
    SCOPED_TRACE(testing::Message() << "shadow " << shadow);
    Memory drawn[2];
    for (Int direct : {0, 1}) {
      Harness h;
      TracedMachine traced(h.sim);
      Memory before = snapshot(h.sim.pc());
      run_traced(h, traced, [&](Runtime& rt) {
        Window w{5, 10, 7, 20};
        w.shadow = shadow;
        w.title = "TITLE";
        w.page = 1;
        w.direct = direct;
        traced.clear();
        draw(rt, w);
      });
      std::string kinds = traced.kinds();
      size_t stores = std::count(kinds.begin(), kinds.end(), 'W');
      size_t paced = 0;
      for (size_t at = kinds.find("1W"); at != std::string::npos; at = kinds.find("1W", at + 1)) ++paced;
      EXPECT_EQ(paced, direct == 0 ? stores : 0u);
      for (const auto& [address, value] : changes(before, h.sim.pc())) {
        ASSERT_GE(address, kColourMemory + 4096) << "outside page 1";
        ASSERT_LT(address, kColourMemory + 8192) << "outside page 1";
      }
      drawn[direct] = snapshot(h.sim.pc());
    }
    EXPECT_TRUE(drawn[0] == drawn[1]);
  }
}

// In 40 columns the frame and a shade shadow follow the BIOS column count,
// while attribute shadows keep 80 columns a row. Interior row 2, columns 4-5.
TEST(Windman, FortyColumns) {
  auto draw_40 = [](Int shadow) {
    auto h = std::make_unique<Harness>();
    h->sim.pc().set_columns(40);
    h->run([&](Runtime& rt, Console&) {
      Window w{2, 4, 2, 5};
      w.shadow = shadow;
      draw(rt, w);
    });
    return h;
  };
  auto shaded = draw_40(1);
  const EmulatedPc& pc = shaded->sim.pc();
  EXPECT_EQ(byte_at(pc, kColourMemory + 2 * (0 * 40 + 2)), 0xDA);  // row 1, column 3
  EXPECT_EQ(byte_at(pc, kColourMemory + 2 * (1 * 40 + 2)), 0xB3);  // row 2, column 3
  EXPECT_EQ(byte_at(pc, kColourMemory + 2 * (2 * 40 + 2)), 0xC0);  // row 3, column 3
  EXPECT_EQ(word_at(pc, kColourMemory + 2 * (1 * 40 + 0)), 0x01B0);  // shade at row 2, column 1
  EXPECT_EQ(word_at(pc, kColourMemory + 2 * (3 * 40 + 3)), 0x01B0);  // last of row 4's shade

  auto dimmed = draw_40(-2);
  Memory plain = snapshot(draw_40(0)->sim.pc());
  ByteChanges shadow;
  for (uint32_t at = 0; at < plain.size(); ++at) {
    if (byte_at(dimmed->sim.pc(), at) != plain[at]) shadow[at] = byte_at(dimmed->sim.pc(), at);
  }
  const ByteChanges expected = {{0xB80A1, 8}, {0xB80A3, 8}, {0xB8141, 8}, {0xB8143, 8},   // rows 2-3, columns 1-2
                                {0xB81E1, 8}, {0xB81E3, 8}, {0xB81E5, 8}, {0xB81E7, 8}};  // row 4, columns 1-4
  EXPECT_EQ(shadow, expected);
}

// What stops the program, and how the report names it; nothing is drawn first.
TEST(Windman, FatalErrors) {
  struct Case {
    const char* name;
    Int top, left, bottom, right, delay;
    const char* message;
  };
  const Case cases[] = {
      {"width 0, animated", 5, 10, 8, 9, 1, "Division by zero"},
      {"height 0, animated", 5, 10, 4, 20, -1, "Division by zero"},
      {"both 0, animated", 5, 10, 4, 9, 3, "Division by zero"},
      {"width -1", 5, 10, 8, 8, 0, "Illegal function call"},
      {"width -1, animated", 5, 10, 8, 8, 2, "Illegal function call"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.sim.redirect_stdout();
    Memory before = snapshot(h.sim.pc());
    int status = h.run_to_program_end([&](Runtime& rt, Console&) {
      Window w{c.top, c.left, c.bottom, c.right};
      w.delay = c.delay;
      draw(rt, w);
    });
    EXPECT_EQ(status, 0);
    std::string report = "\r\n" + std::string(c.message) + " in module WINDMAN  at address ";
    EXPECT_EQ(h.sim.stdout_bytes().substr(0, report.size()), report);
    EXPECT_EQ(changes(before, h.sim.pc()), ByteChanges{});
    EXPECT_TRUE(h.sim.retrace_pauses().empty());
  }
}

TEST(Windman, EmptyInteriorWithoutAnimationDrawsTheFrame) {
  Harness h;
  fill_dots(h.sim.pc());
  h.run([&](Runtime& rt, Console&) { draw(rt, Window{3, 5, 2, 4}); });
  EXPECT_EQ(glyph_picture(h.sim, 1, 4, 3, 6), (Picture{"....", ".┌┐.", ".└┘.", "...."}));
}

// ATTRFILL with attribute 14Eh: which attribute bytes get 4Eh. Rows are
// always 80 columns and pages 4096 bytes; the monochrome adapter has one page.
TEST(AttrFill, SetsTheAttributeBytesOfTheRectangle) {
  struct Case {
    const char* name;
    uint16_t crt_port, columns, page_size;
    Int top, left, bottom, right, page;
    std::vector<uint32_t> addresses;
  };
  const Case cases[] = {
      {"one cell", 0x3D4, 80, 4096, 1, 1, 1, 1, 0, {0xB8001}},
      {"2 rows of 3", 0x3D4, 80, 4096, 2, 5, 3, 7, 0, {0xB80A9, 0xB80AB, 0xB80AD, 0xB8149, 0xB814B, 0xB814D}},
      {"page 2 is 8192 bytes in", 0x3D4, 80, 2000, 1, 1, 1, 1, 2, {0xBA001}},
      {"page 16 wraps to 0", 0x3D4, 80, 4096, 1, 1, 1, 1, 16, {0xB8001}},
      {"40 columns, still 80", 0x3D4, 40, 4096, 2, 1, 2, 1, 0, {0xB80A1}},
      {"monochrome ignores page", 0x3B4, 80, 4096, 2, 1, 2, 1, 3, {0xB00A1}},
      {"port 3C4h is colour", 0x3C4, 80, 4096, 1, 1, 1, 1, 1, {0xB9001}},
      {"row 0 is row 256", 0x3D4, 80, 4096, 0, 1, 0, 1, 0, {0xC1F61}},
      {"column 0 ends the row above", 0x3D4, 80, 4096, 2, 0, 2, 0, 0, {0xB809F}},
      {"width taken as 8 bits", 0x3D4, 80, 4096, 1, 1, 1, 257, 0, {0xB8001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimMachine sim;
    sim.pc().poke16(kBiosDataSeg, kBiosCrtPort, c.crt_port);
    sim.pc().set_columns(c.columns);
    sim.pc().poke16(kBiosDataSeg, kBiosPageSize, c.page_size);
    Memory before = snapshot(sim.pc());
    attr_fill(sim, c.top, c.left, c.bottom, c.right, 0x14E, c.page, 1);
    ByteChanges expected;
    for (uint32_t address : c.addresses) expected[address] = 0x4E;
    EXPECT_EQ(changes(before, sim.pc()), expected);
  }
}

// Direct flag 0 paces each store on the colour adapter only.
TEST(AttrFill, PacingOnTheStatusPort) {
  struct Case {
    bool mono;
    Int direct;
    const char* pattern;
    std::set<uint16_t> ports;
  };
  const Case cases[] = {
      {false, 0, "b+(1*0D0*1WE){6}", {0x3DA}},
      {false, 256, "b+W{6}", {}},
      {false, -1, "b+W{6}", {}},
      {true, 0, "b+W{6}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.mono ? "mono" : "colour") << ", direct " << c.direct);
    SimMachine sim;
    sim.pc().set_mono(c.mono);
    TracedMachine traced(sim);
    attr_fill(traced, 2, 5, 3, 7, 0x4E, 0, c.direct);
    EXPECT_TRUE(std::regex_match(traced.kinds(), std::regex(c.pattern))) << traced.kinds();
    EXPECT_EQ(traced.ports_read(), c.ports);
    EXPECT_TRUE(sim.interrupts_enabled());
  }
}

TEST(WaitRetrace, CountPlusOneGroupsOf25) {
  struct Case {
    Int count;
    std::vector<uint32_t> pauses;
  };
  const Case cases[] = {{0, {}}, {1, {50}}, {2, {75}}, {9, {250}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count);
    SimMachine sim;
    wait_retrace(sim, c.count);
    EXPECT_EQ(sim.retrace_pauses(), c.pauses);
  }
}

}  // namespace
}  // namespace kt::test
