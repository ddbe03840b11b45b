#include "machine/terminal/write_all.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kt {
namespace {

constexpr int kFullWaitMs = 100;

}  // namespace

void write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, kFullWaitMs);
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // the other end went away
    }
  }
}

}  // namespace kt
