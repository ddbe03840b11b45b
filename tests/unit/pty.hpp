// A pseudo-terminal for the terminal machine's unit tests: the test types and
// reads on the master side, the code under test uses the slave side as a
// program uses its terminal. Typing returns once the bytes can be read on the
// slave side, so a test never races the line discipline.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kt::test {

// Far beyond anything that works: only a fault waits this long.
constexpr int kPatienceMs = 3000;

class Pty {
 public:
  // Raw, as the programs leave it while they read keys, unless `cooked`.
  explicit Pty(bool cooked = false) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    if (cooked) return;
    termios modes{};
    tcgetattr(slave_, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave_, TCSANOW, &modes);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int slave() const { return slave_; }
  std::string name() const { return ptsname(master_); }

  // Bytes as the user's keyboard or the terminal's answers send them; back
  // once they wait on the slave side (raw mode: every byte counts).
  void type(std::string_view bytes) const {
    const int before = unread();
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (unread() < before + static_cast<int>(bytes.size()) && std::chrono::steady_clock::now() < give_up) {
      pollfd in{slave_, POLLIN, 0};
      poll(&in, 1, 1);
    }
  }

  // Bytes typed and not read yet on the slave side.
  int unread() const {
    int count = 0;
    ioctl(slave_, FIONREAD, &count);
    return count;
  }

  // What was written to the terminal, waiting for the first of it a while.
  std::string written() const { return read_written(kPatienceMs); }
  // What was written to the terminal by now, without waiting.
  std::string written_now() const { return read_written(0); }

  // The terminal goes away, as when its window is closed.
  void hang_up() {
    close(master_);
    master_ = -1;
  }

 private:
  // What the master side has to read, waiting up to `first_ms` for the first of it.
  std::string read_written(int first_ms) const {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, out.empty() ? first_ms : 0) > 0 && (p.revents & POLLIN)) {
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

  int master_ = -1;
  int slave_ = -1;
};

}  // namespace kt::test
