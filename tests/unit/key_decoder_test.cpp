#include "machine/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kt {
namespace {

constexpr uint64_t kLater = 1'000'000;  // long after any deadline

using Keys = std::vector<uint16_t>;

// Bytes that arrive together at one moment.
struct Burst {
  std::string bytes;
  uint64_t at_ms;
};

Keys drain(KeyDecoder& decoder) {
  Keys keys;
  while (decoder.has_key()) keys.push_back(decoder.take_key());
  return keys;
}

// The keys of the bursts, with every pending decision taken long after.
Keys decode(const std::vector<Burst>& bursts) {
  KeyDecoder decoder;
  for (const Burst& burst : bursts) {
    for (char c : burst.bytes) decoder.feed(static_cast<uint8_t>(c), burst.at_ms);
  }
  decoder.tick(kLater);
  return drain(decoder);
}

Keys decode(const std::string& bytes) { return decode({{bytes, 0}}); }

std::string shown(const Keys& keys) {
  std::string out;
  for (uint16_t key : keys) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X ", key);
    out += text;
  }
  return out;
}

struct Case {
  const char* bytes;
  Keys keys;
};

TEST(KeyDecoder, SequencesBecomePcKeys) {
  const Case cases[] = {
      // Arrows, normal and application mode, with Shift (still the arrow).
      {"\x1b[A", {0x4800}}, {"\x1b[B", {0x5000}}, {"\x1b[C", {0x4D00}}, {"\x1b[D", {0x4B00}},
      {"\x1bOA", {0x4800}}, {"\x1bOB", {0x5000}}, {"\x1bOC", {0x4D00}}, {"\x1bOD", {0x4B00}},
      {"\x1b[1;2D", {0x4B00}}, {"\x1b[a", {0x4800}},
      // Home, End, PgUp, PgDn, Ins, Del in their several forms.
      {"\x1b[H", {0x4700}}, {"\x1bOH", {0x4700}}, {"\x1b[1~", {0x4700}}, {"\x1b[7~", {0x4700}},
      {"\x1b[F", {0x4F00}}, {"\x1bOF", {0x4F00}}, {"\x1b[4~", {0x4F00}}, {"\x1b[8~", {0x4F00}},
      {"\x1b[5~", {0x4900}}, {"\x1b[6~", {0x5100}}, {"\x1b[2~", {0x5200}}, {"\x1b[3~", {0x5300}},
      {"\x1b[3;5~", {0x5300}}, {"\x1b[5^", {0x4900}},
      // Function keys: SS3, tilde and Linux console forms.
      {"\x1bOP", {0x3B00}}, {"\x1bOQ", {0x3C00}}, {"\x1bOR", {0x3D00}}, {"\x1bOS", {0x3E00}},
      {"\x1b[11~", {0x3B00}}, {"\x1b[14~", {0x3E00}}, {"\x1b[15~", {0x3F00}}, {"\x1b[17~", {0x4000}},
      {"\x1b[21~", {0x4400}}, {"\x1b[23~", {0x8500}}, {"\x1b[24~", {0x8600}}, {"\x1b[1;2P", {0x3B00}},
      {"\x1b[[A", {0x3B00}}, {"\x1b[[E", {0x3F00}},
      // Enter, Esc, Tab, Shift-Tab, Backspace, keypad Enter.
      {"\r", {0x1C0D}}, {"\n", {0x1C0D}}, {"\x1bOM", {0x1C0D}}, {"\x1b", {0x011B}}, {"\t", {0x0F09}},
      {"\x1b[Z", {0x0F00}}, {"\x7f", {0x0E08}}, {"\b", {0x0E08}},
      // Printable ASCII and control keys with their scan codes.
      {"a", {0x1E61}}, {"A", {0x1E41}}, {"1", {0x0231}}, {" ", {0x3920}}, {"?", {0x353F}},
      {"\x01", {0x1E01}},
      // Alt with a letter or a digit.
      {"\x1bx", {0x2D00}}, {"\x1b" "1", {0x7800}}, {"\x1b" "0", {0x8100}},
      // UTF-8 to code page 437; no form or malformed gives '?'.
      {"\xc3\xa9", {0x0082}}, {"\xe2\x95\x94", {0x00C9}}, {"\xe2\x82\xac", {0x003F}}, {"\xff", {0x003F}},
      {"\xc3" "a", {0x003F, 0x1E61}}, {"\x1b\xc3\xa9", {0x0082}},
      // Overlong forms are malformed, never the character they spell ('/').
      {"\xe0\x80\xaf", {0x003F, 0x003F, 0x003F}}, {"\xc0\xaf", {0x003F, 0x003F}},
      // Esc twice alone; three times, then a sequence.
      {"\x1b\x1b", {0x011B, 0x011B}}, {"\x1b\x1b\x1b[B", {0x011B, 0xA000}}, {"\x1b\x1bx", {0x011B, 0x2D00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(decode(c.bytes)), shown(c.keys)) << "bytes " << testing::PrintToString(std::string(c.bytes));
  }
  EXPECT_EQ(shown(decode(std::string(1, '\0'))), shown({0x0300})) << "Ctrl-@";
}

// Ctrl and Alt with an arrow give the PC's codes for them, which the menu
// swallows like other keys, in every form terminals send them.
TEST(KeyDecoder, ArrowsWithCtrlOrAltHaveThePcCodes) {
  const Case cases[] = {
      // xterm: CSI 1 ; 1+modifiers final, and SS3 with the modifier.
      {"\x1b[1;5A", {0x8D00}}, {"\x1b[1;5B", {0x9100}}, {"\x1b[1;5D", {0x7300}}, {"\x1b[1;5C", {0x7400}},
      {"\x1b[1;3A", {0x9800}}, {"\x1b[1;3B", {0xA000}}, {"\x1b[1;3D", {0x9B00}}, {"\x1b[1;3C", {0x9D00}},
      {"\x1b[1;7B", {0xA000}}, {"\x1b[1;6A", {0x8D00}}, {"\x1b[1;9B", {0xA000}}, {"\x1bO5B", {0x9100}},
      // rxvt: Ctrl as SS3 a-d, Alt as an Esc before the sequence.
      {"\x1bOa", {0x8D00}}, {"\x1bOd", {0x7300}}, {"\x1b\x1b[A", {0x9800}}, {"\x1b\x1bOB", {0xA000}},
      // Other keys with modifiers keep their codes.
      {"\x1b[1;5H", {0x4700}}, {"\x1b[5;3~", {0x4900}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(decode(c.bytes)), shown(c.keys)) << "bytes " << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, OtherSequencesAreSwallowedWhole) {
  const char* swallowed[] = {
      "\x1b[?1;2c",                    // device attributes
      "\x1b[<0;10;5M",                 // SGR mouse
      "\x1b]11;rgb:0000/0000/0000\x07",  // OSC ended by BEL
      "\x1b]11;rgb:ffff/ffff/ffff\x1b\\",  // OSC ended by ST
      "\x1bP1$r0m\x1b\\",              // DCS
      "\x1b_hidden\x1b\\",             // APC
      "\x1b[200~",                     // bracketed paste marker
      "\x1b[I", "\x1b[O",              // focus in and out
      "\x1b[99~", "\x1b[1 q", "\x1bOz", "\x1b-", "\x1b\x7f",
      "\x1b[12;40R",                   // a cursor report is not a key
      "\x1b[99;\x03\x05;2~",           // control bytes inside a sequence go with it
  };
  for (const char* bytes : swallowed) {
    std::string with_text = std::string(bytes) + "z";
    EXPECT_EQ(shown(decode(with_text)), shown({0x2C7A})) << "bytes " << testing::PrintToString(with_text);
  }
}

TEST(KeyDecoder, BrokenSequencesLeakNothing) {
  const std::vector<std::pair<std::vector<Burst>, Keys>> cases = {
      // A new Esc ends a sequence cut short and starts its own.
      {{{"\x1b[1;\x1b[A", 0}}, {0x4800}},
      {{{"\x1b]0;title\x1b[B", 0}}, {0x5000}},
      // CAN ends a sequence.
      {{{"\x1b[12\x18q", 0}}, {0x1071}},
      // A sequence that stalls is dropped; what comes after is new.
      {{{"\x1b[12", 0}, {"q", 100}}, {0x1071}},
      {{{"\x1b[12", 0}, {"q", 99}}, {}},
      {{{"\x1b]0;never ended", 0}, {"k", 150}}, {0x256B}},
      // A character cut short gives '?' when its time is up.
      {{{"\xe2\x95", 0}, {"a", 200}}, {0x003F, 0x1E61}},
  };
  for (const auto& [bursts, keys] : cases) {
    EXPECT_EQ(shown(decode(bursts)), shown(keys)) << "first bytes " << testing::PrintToString(bursts[0].bytes);
  }
}

TEST(KeyDecoder, LoneEscIsDecidedWithin25Ms) {
  constexpr uint64_t wait = KeyDecoder::kLoneEscMs;
  static_assert(wait <= 25);
  EXPECT_EQ(shown(decode({{"\x1b", 0}, {"[A", wait - 1}})), shown({0x4800}));
  EXPECT_EQ(shown(decode({{"\x1b", 0}, {"[A", wait}})), shown({0x011B, 0x1A5B, 0x1E41}));

  KeyDecoder decoder;
  EXPECT_FALSE(decoder.deadline());
  decoder.feed(0x1B, 1000);
  ASSERT_TRUE(decoder.deadline());
  EXPECT_EQ(*decoder.deadline(), 1000 + wait);
  decoder.tick(1000 + wait - 1);
  EXPECT_FALSE(decoder.has_key());
  decoder.tick(1000 + wait);
  EXPECT_EQ(shown(drain(decoder)), shown({0x011B}));
  EXPECT_FALSE(decoder.deadline());
}

// ESCDELAY in milliseconds as curses takes it; longer in a remote session.
TEST(KeyDecoder, LoneEscDelayComesFromTheEnvironment) {
  const std::tuple<const char*, bool, uint64_t> cases[] = {
      {nullptr, false, KeyDecoder::kLoneEscMs}, {nullptr, true, KeyDecoder::kRemoteLoneEscMs},
      {"100", false, 100}, {"0", true, 0}, {"", true, KeyDecoder::kRemoteLoneEscMs},
      {"abc", false, KeyDecoder::kLoneEscMs}, {"50ms", false, KeyDecoder::kLoneEscMs},
      {"99999999999999999999", false, KeyDecoder::kLongestLoneEscMs},
  };
  for (const auto& [escdelay, remote, ms] : cases) {
    EXPECT_EQ(lone_esc_delay(escdelay, remote), ms) << (escdelay ? escdelay : "unset") << (remote ? ", remote" : "");
  }
  // A longer delay joins what a slow link split; a sequence stalls twice as long.
  KeyDecoder slow(KeyDecoder::kRemoteLoneEscMs);
  for (const Burst& burst : {Burst{"\x1b", 0}, Burst{"[B", 150}, Burst{"\x1b[1;", 400}, Burst{"2A", 790}}) {
    for (char c : burst.bytes) slow.feed(static_cast<uint8_t>(c), burst.at_ms);
  }
  slow.tick(kLater);
  EXPECT_EQ(shown(drain(slow)), shown({0x5000, 0x4800}));
}

TEST(KeyDecoder, CursorReportsAreTakenOnceAndCountNoKey) {
  KeyDecoder decoder;
  for (char c : std::string("\x1b[12;40Rx")) decoder.feed(static_cast<uint8_t>(c), 0);
  std::optional<CursorReport> report = decoder.take_cursor_report();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->row, 12);
  EXPECT_EQ(report->column, 40);
  EXPECT_FALSE(decoder.take_cursor_report());
  EXPECT_EQ(decoder.keys_decoded(), 1u);
  EXPECT_EQ(shown(drain(decoder)), shown({0x2D78}));
  EXPECT_EQ(decoder.keys_decoded(), 1u) << "taking keys does not change the count of keys that arrived";

  // An Esc typed just before an answer came (in one read) is a key of its own.
  for (char c : std::string("\x1b\x1b[5;1R")) decoder.feed(static_cast<uint8_t>(c), 0);
  EXPECT_TRUE(decoder.take_cursor_report());
  EXPECT_EQ(shown(drain(decoder)), shown({0x011B}));
}

// Keys and swallowed sequences in random order, all arriving at once: the
// keys come out in order and nothing of the sequences shows.
TEST(KeyDecoder, RandomMixturesGiveExactlyTheKeys) {
  const Case keys[] = {{"\x1b[A", {0x4800}}, {"\x1bOB", {0x5000}}, {"\x1b[5~", {0x4900}}, {"q", {0x1071}},
                       {"\r", {0x1C0D}}, {"\xc3\xa9", {0x0082}}, {"\x1b[1;5C", {0x7400}}, {"7", {0x0837}}};
  std::mt19937 random(1234);
  auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
  auto junk = [&]() {
    std::string params;
    for (int n = static_cast<int>(random() % 8); n > 0; --n) params += pick("0123456789;:");
    switch (random() % 4) {
      case 0: return "\x1b[?" + params + pick("cmnRhlABCD~");
      case 1: return "\x1b[" + params + pick("$ !\"") + pick("pqrABC~");
      case 2: return "\x1b]" + params + "text" + (random() % 2 ? "\x07" : "\x1b\\");
      default: return "\x1bP" + params + "|data\x1b\\";
    }
  };
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    Keys expected;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) {
      if (random() % 2) {
        bytes += junk();
      } else {
        const Case& key = keys[random() % std::size(keys)];
        bytes += key.bytes;
        expected.insert(expected.end(), key.keys.begin(), key.keys.end());
      }
    }
    ASSERT_EQ(shown(decode(bytes)), shown(expected)) << "bytes " << testing::PrintToString(bytes);
  }
}

// A mouse event as the tests write it: what happened, and the 1-based cell.
std::string shown(const MouseEvent& event) {
  static const char* const kKinds[] = {"click", "other", "up", "down"};
  return std::string(kKinds[static_cast<int>(event.kind)]) + "@" + std::to_string(event.row + 1) + "," +
         std::to_string(event.column + 1);
}

// Mouse reports become clicks (a button let go) and wheel steps at a cell,
// never keys; presses and motion are no events. The X10 form is taken as a
// report only once reporting may be on: before, CSI M is a sequence like
// any other.
TEST(KeyDecoder, MouseReportsBecomeClicksAndWheelStepsNeverKeys) {
  const std::tuple<const char*, bool, std::string> cases[] = {
      {"\x1b[<0;12;7M\x1b[<0;12;7m", false, "click@7,12 "},
      {"\x1b[<2;3;4M\x1b[<2;3;4m", false, "other@4,3 "},
      {"\x1b[<64;1;1M\x1b[<65;80;25M", false, "up@1,1 down@25,80 "},
      {"\x1b[<32;5;5M\x1b[<35;6;5M\x1b[<66;5;5M", false, ""},  // motion, tilting
      {"\x1b[<16;9;3M\x1b[<16;9;3m", false, "click@3,9 "},     // Ctrl with the click
      {"\x1b[<0;9;3m\x1b[<2;9;3M\x1b[<0;9;3m", false, ""},     // let go, never seen down
      {"\x1b[<128;9;3M\x1b[<128;9;3m\x1b[<129;9;3M\x1b[<129;9;3m", false, "other@3,9 other@3,9 "},
      {"\x1b[M\xa0)#\x1b[M#)#", true, "other@3,9 "},
      {"\x1b[<0;300;2M\x1b[<0;300;2m", false, "click@2,256 "},  // far right: off the page
      {"\x1b[M +'\x1b[M#+'", true, "click@7,11 "},              // X10: press, release
      {"\x1b[M\"!!\x1b[M#!!", true, "other@1,1 "},
      {"\x1b[M`!!\x1b[Ma!!", true, "up@1,1 down@1,1 "},
      {"\x1b[M#!!", true, ""},                                    // a release with no press
      {"\x1b[M +'", false, ""},                                   // not expected: CSI M and keys
  };
  for (const auto& [bytes, x10, events] : cases) {
    KeyDecoder decoder;
    if (x10) decoder.expect_x10_mouse();
    for (const char* c = bytes; *c; ++c) decoder.feed(static_cast<uint8_t>(*c), 0);
    decoder.tick(kLater);
    std::string got;
    while (decoder.has_mouse_event()) got += shown(decoder.take_mouse_event()) + " ";
    EXPECT_EQ(got, events) << testing::PrintToString(std::string(bytes));
    if (x10 || std::string(bytes).find("[<") != std::string::npos) {
      EXPECT_FALSE(decoder.has_key()) << testing::PrintToString(std::string(bytes));
    }
  }
}

// An X10 report cut short leaks nothing and takes nothing of what follows:
// an Esc (whose byte no report has) starts the next sequence, a cursor
// answer here; a stall drops it.
TEST(KeyDecoder, X10ReportCutShortGivesWayToWhatFollows) {
  KeyDecoder decoder;
  decoder.expect_x10_mouse();
  for (char c : std::string("\x1b[M \x1b[12;40Rq")) decoder.feed(static_cast<uint8_t>(c), 0);
  std::optional<CursorReport> report = decoder.take_cursor_report();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->row, 12);
  EXPECT_EQ(shown(drain(decoder)), shown({0x1071}));
  EXPECT_FALSE(decoder.has_mouse_event());

  for (char c : std::string("\x1b[M !")) decoder.feed(static_cast<uint8_t>(c), 1000);
  decoder.feed('z', 1000 + decoder.stalled_ms());
  EXPECT_EQ(shown(drain(decoder)), shown({0x2C7A}));
  EXPECT_FALSE(decoder.has_mouse_event());
}

// Any bytes at any times: no crash, and every decision is taken in the end.
TEST(KeyDecoder, RandomBytesAlwaysSettle) {
  std::mt19937 random(99);
  KeyDecoder decoder;
  uint64_t now = 0;
  for (int i = 0; i < 200000; ++i) {
    now += random() % 4 == 0 ? random() % 60 : 0;
    uint8_t byte = random() % 3 == 0 ? 0x1B : static_cast<uint8_t>(random());
    decoder.feed(byte, now);
    if (random() % 16 == 0) decoder.tick(now);
    while (decoder.has_key()) decoder.take_key();
  }
  decoder.tick(now + kLater);
  EXPECT_FALSE(decoder.deadline());
}

}  // namespace
}  // namespace kt
