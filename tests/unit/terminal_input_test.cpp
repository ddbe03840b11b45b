#include "machine/terminal/terminal_input.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/unit/pty.hpp"
#include "tests/unit/scripted_clock.hpp"

namespace kt::test {
namespace {

using Keys = std::vector<uint16_t>;

constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kDownKey = 0x5000;
constexpr uint64_t kLongAfter = 100000;  // ms: beyond any decision the input takes

// A terminal, its input, and the test's time.
struct Terminal {
  explicit Terminal(uint64_t lone_esc_ms = KeyDecoder::kLoneEscMs)
      : clock(pty), input(pty.slave(), pty.slave(), lone_esc_ms, clock) {}

  // Reads until `count` keys have come, waiting (on the test's time) only as
  // long as the decoder or the terminal gives reason to.
  Keys read_keys(size_t count) {
    Keys keys;
    const uint64_t give_up = clock.now_ms() + kLongAfter;
    while (keys.size() < count && clock.now_ms() < give_up) {
      EXPECT_TRUE(input.read_key());
      while (input.has_key()) keys.push_back(input.take_key());
      if (keys.size() >= count) break;
      input.wait_readable(input.decision_due_ms().value_or(50));
    }
    return keys;
  }

  // Keys that are ready now, after reading everything that has arrived.
  Keys ready_keys() {
    Keys keys;
    do {
      EXPECT_TRUE(input.read_key());
      while (input.has_key()) keys.push_back(input.take_key());
    } while (input.pending());
    return keys;
  }

  // Types `bytes` and reads up to the first mouse event, which it takes.
  std::optional<MouseEvent> mouse_event_after(std::string_view bytes) {
    pty.type(bytes);
    EXPECT_TRUE(input.read_key());
    if (!input.has_mouse_event()) return std::nullopt;
    return input.take_mouse_event();
  }

  Pty pty;
  ScriptedClock clock;
  TerminalInput input;
};

TEST(TerminalInput, LoneEscIsAKeyOnceItsTimeHasPassed) {
  Terminal t;
  t.pty.type("\x1b");
  EXPECT_EQ(t.ready_keys(), Keys{});  // it may still begin a sequence
  EXPECT_EQ(t.input.decision_due_ms(), static_cast<int>(KeyDecoder::kLoneEscMs));
  EXPECT_EQ(t.read_keys(1), Keys{kEscKey});
  EXPECT_EQ(t.clock.now_ms(), KeyDecoder::kLoneEscMs);
  EXPECT_FALSE(t.input.decision_due_ms().has_value());
}

// ESCDELAY as curses programs take it: the Esc is decided that long after it
// came, and handing the terminal over waits for nothing more (the rest of a
// sequence the link may have split is not waited for).
TEST(TerminalInput, LoneEscIsDecidedEscdelayAfterItCameAndNothingWaitsAfter) {
  for (uint64_t escdelay : {uint64_t{200}, uint64_t{500}, KeyDecoder::kRemoteLoneEscMs}) {
    SCOPED_TRACE(escdelay);
    Terminal t(escdelay);
    t.pty.type("\x1b");
    EXPECT_EQ(t.read_keys(1), Keys{kEscKey});
    EXPECT_EQ(t.clock.now_ms(), escdelay);
    t.input.settle();
    EXPECT_EQ(t.clock.now_ms(), escdelay);
  }
}

TEST(TerminalInput, SequenceSplitAcrossReadsIsOneKey) {
  Terminal t;
  t.pty.type("\x1b[1;2");
  EXPECT_EQ(t.ready_keys(), Keys{});
  t.pty.type("B\r");
  EXPECT_EQ(t.read_keys(2), (Keys{kDownKey, 0x1C0D}));
  EXPECT_EQ(t.ready_keys(), Keys{});  // nothing leaked from the sequence
}

TEST(TerminalInput, CursorAnswerAmongTypedAheadKeysKeepsThemInOrder) {
  Terminal t;
  t.pty.type("x\x1b[3;4Ry");  // a key before the answer and one after it
  std::optional<CursorReport> report = t.input.ask_cursor();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->row, 3);
  EXPECT_EQ(report->column, 4);
  EXPECT_EQ(t.pty.written(), "\x1b[6n");
  EXPECT_EQ(t.read_keys(2), (Keys{0x2D78, 0x1579}));
}

TEST(TerminalInput, CursorAnswerIsWaitedForUpToASecond) {
  const uint64_t after[] = {TerminalInput::kReplyMs / 2, TerminalInput::kReplyMs};
  for (uint64_t ms : after) {
    SCOPED_TRACE(ms);
    Terminal t;
    t.clock.at(ms, "\x1b[7;9R");
    std::optional<CursorReport> report = t.input.ask_cursor();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->row, 7);
    EXPECT_EQ(t.clock.now_ms(), ms);
  }
}

// An answer that comes after the program gave up never becomes keys: read
// with the keys, or before the next reader gets the terminal.
TEST(TerminalInput, LateCursorAnswerNeverBecomesKeys) {
  for (bool settled : {false, true}) {
    SCOPED_TRACE(settled ? "settled before the next reader" : "read with the keys");
    Terminal t;
    const uint64_t late = TerminalInput::kReplyMs + TerminalInput::kLateReplyMs / 2;
    t.clock.at(late, "\x1b[12;40R");
    EXPECT_FALSE(t.input.ask_cursor().has_value());
    EXPECT_EQ(t.clock.now_ms(), static_cast<uint64_t>(TerminalInput::kReplyMs));
    if (settled) {
      t.input.settle();
      EXPECT_EQ(t.clock.now_ms(), late) << "the answer waited for as long as it took";
    } else {
      t.clock.wait_readable(t.pty.slave(), TerminalInput::kLateReplyMs);
    }
    t.pty.type("q");
    EXPECT_EQ(t.read_keys(1), Keys{0x1071});
    EXPECT_EQ(t.ready_keys(), Keys{});
  }
}

TEST(TerminalInput, TypedAheadBytesCountAsPressesAndStayUnread) {
  Terminal t;
  EXPECT_FALSE(t.input.note_typed_ahead());
  t.pty.type("ab");
  EXPECT_TRUE(t.input.note_typed_ahead());
  EXPECT_FALSE(t.input.note_typed_ahead());  // the same bytes again: no new press
  EXPECT_TRUE(t.input.typed_ahead());
  t.pty.type("c");
  EXPECT_TRUE(t.input.note_typed_ahead());
  EXPECT_EQ(t.input.key_presses(), 2u);
  EXPECT_EQ(t.read_keys(3), (Keys{0x1E61, 0x3062, 0x2E63}));  // all still there
}

TEST(TerminalInput, ReadsOnlyAsFarAsTheKeyItNeeds) {
  Terminal t;
  t.pty.type("\x1b[B\recho typed-ahead\r");
  EXPECT_EQ(t.read_keys(1), Keys{kDownKey});
  EXPECT_EQ(t.read_keys(1), Keys{0x1C0D});
  EXPECT_TRUE(t.input.pending()) << "the rest is the next reader's";
  t.input.settle();
  EXPECT_TRUE(t.input.pending()) << "nothing was due: settling reads nothing";
  EXPECT_EQ(t.clock.now_ms(), 0u);
  EXPECT_EQ(t.ready_keys().size(), std::string("echo typed-ahead\r").size());
}

// A menu that takes clicks: reading stops at the end of a report as at the
// end of a key, so what follows stays in order; while clicks are not
// wanted, reports are dropped and never become keys.
TEST(TerminalInput, MouseReportsComeInTheirTurnOrNotAtAll) {
  Terminal t;
  t.input.want_mouse(true);
  const std::optional<MouseEvent> click = t.mouse_event_after("\x1b[<0;3;2M\x1b[<0;3;2m\x1b[B\x1b[<64;1;1M");
  ASSERT_TRUE(click);
  EXPECT_EQ(click->column, 2);
  EXPECT_FALSE(t.input.has_key());
  EXPECT_EQ(t.read_keys(1), Keys{kDownKey});
  const std::optional<MouseEvent> wheel = t.mouse_event_after("");
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->kind, MouseEvent::Kind::kWheelUp);

  // A report's byte that reads as Ctrl-C is a number, not the interrupt
  // (here an impossible column: the report is dropped).
  t.input.set_signal_keys(SignalKeys{3, -1, -1});
  const std::optional<MouseEvent> after = t.mouse_event_after("\x1b[M \x03'\x1b[<0;3;2M\x1b[<0;3;2m");
  EXPECT_EQ(t.input.take_signal(), 0);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->kind, MouseEvent::Kind::kLeftRelease);

  t.input.want_mouse(false);
  t.pty.type("\x1b[<0;3;2m\x1b[M +'q");
  EXPECT_EQ(t.ready_keys(), Keys{0x1071}) << "an X10 report is one too, once reporting has been on";
  EXPECT_FALSE(t.input.has_mouse_event());
}

// Reporting switched off as the menu ends (once: a second click over a slow
// link was typed into the shell). Right after a click, what the terminal
// reported before it took the switch is read and dropped, up to the answer
// of a question asked after it; a key among them stays a key. Without the
// mouse in use a moment ago, nothing is read: keys typed ahead (a menu
// picked with Enter) stay for the shell.
TEST(TerminalInput, ReportsOnTheirWayWhenReportingStopsAreDropped) {
  Terminal t;
  t.input.want_mouse(true);
  ASSERT_TRUE(t.mouse_event_after("\x1b[<0;3;2M\x1b[<0;3;2m"));
  t.clock.at(100, "\x1b[<0;3;2M");
  t.clock.at(200, "\x1b[<0;3;2ma\x1b[12;1R");
  t.input.want_mouse(false);
  t.input.drain_mouse();
  EXPECT_EQ(t.clock.now_ms(), 200u);
  EXPECT_FALSE(t.input.has_mouse_event());
  EXPECT_EQ(t.ready_keys(), Keys{0x1E61});
  EXPECT_EQ(t.pty.written_now(), "\x1b[6n");

  Terminal typed;
  typed.input.want_mouse(true);
  typed.pty.type("\recho typed-ahead\r");
  EXPECT_EQ(typed.read_keys(1), Keys{0x1C0D});
  typed.input.want_mouse(false);
  typed.input.drain_mouse();
  EXPECT_EQ(typed.pty.written_now(), "") << "no question";
  EXPECT_EQ(typed.ready_keys().size(), std::string("echo typed-ahead\r").size());
}

TEST(TerminalInput, SignalKeysComeInTheirTurn) {
  Terminal t;
  t.input.set_signal_keys({0x03, 0x1C, 0x1A});
  t.pty.type("a\x1a" "b");
  EXPECT_EQ(t.read_keys(1), Keys{0x1E61});
  EXPECT_EQ(t.input.take_signal(), 0);
  EXPECT_TRUE(t.input.read_key());
  EXPECT_FALSE(t.input.has_key());
  EXPECT_EQ(t.input.take_signal(), SIGTSTP);
  EXPECT_EQ(t.input.take_signal(), 0) << "once";
  EXPECT_TRUE(t.input.pending()) << "the key after it is still unread";
  EXPECT_EQ(t.read_keys(1), Keys{0x3062});
}

// A slow link splits an arrow key after its Esc: the Esc is taken alone, and
// the rest of the sequence, where it has come by the hand-over, never
// reaches the next reader; what comes later is not waited for.
TEST(TerminalInput, RestOfASplitSequenceIsSwallowedBeforeAHandOverOnASlowLink) {
  Terminal arrived(KeyDecoder::kRemoteLoneEscMs);
  arrived.pty.type("\x1b");
  EXPECT_EQ(arrived.read_keys(1), Keys{kEscKey});
  arrived.pty.type("[B");
  arrived.input.settle();
  EXPECT_FALSE(arrived.input.pending());

  Terminal later(KeyDecoder::kRemoteLoneEscMs);
  later.pty.type("\x1b");
  EXPECT_EQ(later.read_keys(1), Keys{kEscKey});
  later.clock.at(later.clock.now_ms() + 50, "[B");
  later.input.settle();
  EXPECT_EQ(later.clock.now_ms(), KeyDecoder::kRemoteLoneEscMs);

  // A key that does not continue a sequence ends the chance: what follows
  // it stays for the next reader.
  Terminal typed(KeyDecoder::kRemoteLoneEscMs);
  typed.pty.type("\x1b");
  EXPECT_EQ(typed.read_keys(1), Keys{kEscKey});
  typed.pty.type("ls\r");
  typed.input.settle();
  EXPECT_EQ(typed.pty.unread(), 2);
}

TEST(TerminalInput, LocalTerminalTakesBytesAfterALoneEscAsKeys) {
  // A local terminal sends a sequence in one piece: nothing is waited for
  // after a lone Esc, and what comes later are keys of their own.
  Terminal t;
  t.pty.type("\x1b");
  EXPECT_EQ(t.read_keys(1), Keys{kEscKey});
  t.pty.type("[B");
  t.input.settle();
  EXPECT_EQ(t.read_keys(2), (Keys{0x1A5B, 0x3042}));
}

}  // namespace
}  // namespace kt::test
