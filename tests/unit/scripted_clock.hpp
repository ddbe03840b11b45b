// The time of a terminal machine's unit test: it stands still while the code
// under test works, and moves only when that code waits, straight to the end
// of the wait or to the moment the terminal sends what the test scripted.
// Waits never take real time, so a test of 20 ms or 1 s windows is exact.
#pragma once

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/terminal/terminal_input.hpp"
#include "tests/unit/pty.hpp"

namespace kt::test {

class ScriptedClock final : public InputClock {
 public:
  explicit ScriptedClock(const Pty& pty) : pty_(pty) {}

  uint64_t now_ms() override { return now_; }

  // At `at_ms`, the terminal sends `bytes`.
  void at(uint64_t at_ms, std::string bytes) {
    events_.push_back({at_ms, std::move(bytes)});
    std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  }

  bool wait_readable(int fd, int timeout_ms) override {
    if (readable(fd)) return true;
    const uint64_t until = timeout_ms < 0 ? UINT64_MAX : now_ + static_cast<uint64_t>(timeout_ms);
    if (!events_.empty() && events_.front().at <= until) {
      now_ = std::max(now_, events_.front().at);
      pty_.type(events_.front().bytes);
      events_.erase(events_.begin());
      return readable(fd);
    }
    if (until != UINT64_MAX) now_ = until;
    return false;
  }

 private:
  struct Event {
    uint64_t at;
    std::string bytes;
  };

  static bool readable(int fd) {
    pollfd in{fd, POLLIN, 0};
    return poll(&in, 1, 0) > 0 && in.revents != 0;
  }

  const Pty& pty_;
  uint64_t now_ = 0;
  std::vector<Event> events_;
};

}  // namespace kt::test
