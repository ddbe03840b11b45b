#include "machine/terminal/terminal_input.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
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
    EXPECT_TRUE(input.read_available());
    while (input.has_key()) keys.push_back(input.take_key());
    if (keys.size() >= count) break;
    input.wait_readable(input.decision_due_ms().value_or(50));
  }
  return keys;
}

// Keys that are ready now, after reading everything that has arrived.
Keys ready_keys(TerminalInput& input) {
  EXPECT_TRUE(input.read_available());
  Keys keys;
  while (input.has_key()) keys.push_back(input.take_key());
  return keys;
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
    if (drained) input.drain_late_reply();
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

}  // namespace
}  // namespace kt
