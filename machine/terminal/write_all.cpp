#include "machine/terminal/write_all.hpp"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "machine/terminal/signals.hpp"

namespace kt {
namespace {

constexpr int kFullWaitMs = 100;
// A write of at most this much never waits once the descriptor says it takes
// more (POSIX's smallest PIPE_BUF).
constexpr size_t kWholeWrite = _POSIX_PIPE_BUF;

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (SignalWatch::ending_pending()) return false;
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, kFullWaitMs);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;  // the other end went away
    }
  }
  return true;
}

void write_what_fits(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    pollfd out{fd, POLLOUT, 0};
    if (poll(&out, 1, 0) <= 0 || !(out.revents & POLLOUT)) return;
    const ssize_t n = write(fd, bytes.data() + done, std::min(kWholeWrite, bytes.size() - done));
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) done += static_cast<size_t>(n);
  }
}

}  // namespace kt
