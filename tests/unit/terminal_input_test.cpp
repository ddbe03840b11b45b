#include "machine/terminal/terminal_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <string_view>
#include <vector>

#include "machine/hosted/clock.hpp"

namespace kt {
namespace {

using Keys = std::vector<uint16_t>;

constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kDownKey = 0x5000;
constexpr int kPatienceMs = 3000;  // far beyond any decision; only a fault waits this long

// A pseudo-terminal in raw mode: the test types on the master side, the
// input reads the slave side as a program reads its terminal.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    termios modes{};
    tcgetattr(slave_, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave_, TCSANOW, &modes);
  }
  ~Pty() {
    close(slave_);
    close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int slave() const { return slave_; }

  // Bytes as the user's keyboard or the terminal's answers send them.
  void type(std::string_view bytes) const { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // What the program wrote to the terminal, waiting for it a while.
  std::string written() const {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, out.empty() ? kPatienceMs : 0) > 0) {
      char buf[64];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Reads until `count` keys have come (or a fault makes it wait too long),
// sleeping only as long as the decoder or the terminal gives reason to.
Keys read_keys(TerminalInput& input, size_t count) {
  Keys keys;
  const uint64_t give_up = monotonic_ms() + kPatienceMs;
  while (keys.size() < count && monotonic_ms() < give_up) {
    EXPECT_TRUE(input.read_key());
    while (input.has_key()) keys.push_back(input.take_key());
    if (keys.size() >= count) break;
    input.wait_readable(input.decision_due_ms().value_or(50));
  }
  return keys;
}

// Keys that are ready now, after reading everything that has arrived.
Keys ready_keys(TerminalInput& input) {
  Keys keys;
  do {
    EXPECT_TRUE(input.read_key());
    while (input.has_key()) keys.push_back(input.take_key());
  } while (input.pending());
  return keys;
}

// Waits until bytes wait unread in the terminal (or none do).
void wait_unread(const TerminalInput& input, bool more) {
  const uint64_t give_up = monotonic_ms() + kPatienceMs;
  while (input.pending() != more && monotonic_ms() < give_up) input.wait_readable(10);
}

TEST(TerminalInput, LoneEscIsAKeyOnceItsTimeHasPassed) {
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave());
  pty.type("\x1b");
  EXPECT_EQ(ready_keys(input), Keys{});  // it may still begin a sequence
  EXPECT_TRUE(input.decision_due_ms().has_value());
  EXPECT_EQ(read_keys(input, 1), Keys{kEscKey});
  EXPECT_FALSE(input.decision_due_ms().has_value());
}

TEST(TerminalInput, SequenceSplitAcrossReadsIsOneKey) {
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave());
  pty.type("\x1b[1;5");
  EXPECT_EQ(ready_keys(input), Keys{});
  pty.type("B\r");
  EXPECT_EQ(read_keys(input, 2), (Keys{kDownKey, 0x1C0D}));
  EXPECT_EQ(ready_keys(input), Keys{});  // nothing leaked from the sequence
}

TEST(TerminalInput, CursorAnswerAmongTypedAheadKeysKeepsThemInOrder) {
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave());
  pty.type("x\x1b[3;4Ry");  // a key before the answer and one after it
  std::optional<CursorReport> report = input.ask_cursor();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->row, 3);
  EXPECT_EQ(report->column, 4);
  EXPECT_EQ(pty.written(), "\x1b[6n");
  EXPECT_EQ(read_keys(input, 2), (Keys{0x2D78, 0x1579}));
}

TEST(TerminalInput, LateCursorAnswerNeverBecomesKeys) {
  for (bool drained : {false, true}) {
    SCOPED_TRACE(drained ? "drained before the next reader" : "read with the keys");
    Pty pty;
    TerminalInput input(pty.slave(), pty.slave());
    EXPECT_FALSE(input.ask_cursor().has_value());  // nobody answers in time
    pty.type("\x1b[12;40R");
    if (drained) input.settle();
    pty.type("q");
    EXPECT_EQ(read_keys(input, 1), Keys{0x1071});
    EXPECT_EQ(ready_keys(input), Keys{});
  }
}

TEST(TerminalInput, TypedAheadBytesCountAsPressesAndStayUnread) {
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave());
  EXPECT_FALSE(input.note_typed_ahead());
  pty.type("ab");
  ASSERT_TRUE(input.wait_readable(kPatienceMs));
  EXPECT_TRUE(input.note_typed_ahead());
  EXPECT_FALSE(input.note_typed_ahead());  // the same bytes again: no new press
  EXPECT_TRUE(input.typed_ahead());
  pty.type("c");
  const uint64_t give_up = monotonic_ms() + kPatienceMs;
  while (!input.note_typed_ahead() && monotonic_ms() < give_up) {
  }
  EXPECT_EQ(input.key_presses(), 2u);
  EXPECT_EQ(read_keys(input, 3), (Keys{0x1E61, 0x3062, 0x2E63}));  // all still there
}

TEST(TerminalInput, ReadsOnlyAsFarAsTheKeyItNeeds) {
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave());
  pty.type("\x1b[B\recho typed-ahead\r");
  ASSERT_TRUE(input.wait_readable(kPatienceMs));
  EXPECT_EQ(read_keys(input, 1), Keys{kDownKey});
  EXPECT_EQ(read_keys(input, 1), Keys{0x1C0D});
  EXPECT_TRUE(input.pending()) << "the rest is the next reader's";
  input.settle();
  EXPECT_TRUE(input.pending()) << "nothing was due: settling reads nothing";
  EXPECT_EQ(ready_keys(input).size(), std::string("echo typed-ahead\r").size());
}

TEST(TerminalInput, SignalKeysComeInTheirTurn) {
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave());
  input.set_signal_keys({0x03, 0x1C, 0x1A});
  pty.type("a\x1a" "b");
  ASSERT_TRUE(input.wait_readable(kPatienceMs));
  EXPECT_EQ(read_keys(input, 1), Keys{0x1E61});
  EXPECT_EQ(input.take_signal(), 0);
  EXPECT_TRUE(input.read_key());
  EXPECT_FALSE(input.has_key());
  EXPECT_EQ(input.take_signal(), SIGTSTP);
  EXPECT_EQ(input.take_signal(), 0) << "once";
  EXPECT_TRUE(input.pending()) << "the key after it is still unread";
  EXPECT_EQ(read_keys(input, 1), Keys{0x3062});
}

// A slow link splits an arrow key after its Esc: the Esc is taken alone, and
// the rest of the sequence never reaches the next reader.
TEST(TerminalInput, RestOfASplitSequenceIsSwallowedBeforeAHandOverOnASlowLink) {
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave(), KeyDecoder::kRemoteLoneEscMs);
  pty.type("\x1b");
  EXPECT_EQ(read_keys(input, 1), Keys{kEscKey});
  pty.type("[B");
  wait_unread(input, true);
  input.settle();
  EXPECT_FALSE(input.pending());
}

TEST(TerminalInput, LocalTerminalTakesBytesAfterALoneEscAsKeys) {
  // A local terminal sends a sequence in one piece: nothing is waited for
  // after a lone Esc, and what comes later are keys of their own.
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave());
  pty.type("\x1b");
  EXPECT_EQ(read_keys(input, 1), Keys{kEscKey});
  pty.type("[B");
  EXPECT_EQ(read_keys(input, 2), (Keys{0x1A5B, 0x3042}));
}

TEST(TerminalInput, CursorAnswerIsWaitedForUpToASecond) {
  Pty pty;
  TerminalInput input(pty.slave(), pty.slave());
  std::thread slow_link([&pty] {
    pty.written();  // the question
    std::this_thread::sleep_for(std::chrono::milliseconds(TerminalInput::kReplyMs / 2));
    pty.type("\x1b[7;9R");
  });
  const uint64_t asked = monotonic_ms();
  std::optional<CursorReport> report = input.ask_cursor();
  slow_link.join();
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->row, 7);
  EXPECT_GE(monotonic_ms() - asked, static_cast<uint64_t>(TerminalInput::kReplyMs / 2));
}

}  // namespace
}  // namespace kt
