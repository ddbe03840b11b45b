#include "machine/terminal/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace kt {
namespace {

constexpr size_t kTerminatingCount = std::size(kTerminatingSignals);
constexpr size_t kCount = kTerminatingCount + std::size(kChangeSignals);

int watched(size_t i) { return i < kTerminatingCount ? kTerminatingSignals[i] : kChangeSignals[i - kTerminatingCount]; }

// Shared with the handler, which may only touch lock-free atomics and call
// async-signal-safe functions.
std::atomic<uint64_t> g_arrived{0};
std::atomic<int> g_wake_write{-1};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

int g_wake_read = -1;
bool g_installed = false;
struct sigaction g_previous[kCount];

void record(int signal) {
  int saved_errno = errno;
  g_arrived.fetch_or(SignalWatch::bit(signal));
  int fd = g_wake_write.load();
  if (fd >= 0) {
    char byte = 0;
    [[maybe_unused]] ssize_t written = write(fd, &byte, 1);  // a full pipe already wakes
  }
  errno = saved_errno;
}

bool make_pipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    fcntl(fds[i], F_SETFL, fcntl(fds[i], F_GETFL) | O_NONBLOCK);
  }
  return true;
}

}  // namespace

bool SignalWatch::install() {
  if (g_installed) return true;
  int fds[2];
  if (!make_pipe(fds)) return false;
  g_wake_read = fds[0];
  g_wake_write.store(fds[1]);
  struct sigaction action {};
  action.sa_handler = record;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns so the loop can act
  for (size_t i = 0; i < kCount; ++i) sigaction(watched(i), &action, &g_previous[i]);
  g_installed = true;
  return true;
}

void SignalWatch::uninstall() {
  if (!g_installed) return;
  for (size_t i = 0; i < kCount; ++i) sigaction(watched(i), &g_previous[i], nullptr);
  close(g_wake_write.exchange(-1));
  close(g_wake_read);
  g_wake_read = -1;
  g_installed = false;
}

int SignalWatch::wake_fd() const { return g_wake_read; }

bool SignalWatch::pending() { return g_arrived.load(std::memory_order_relaxed) != 0; }

uint64_t SignalWatch::take() {
  if (g_wake_read >= 0) {
    char drain[64];
    while (read(g_wake_read, drain, sizeof drain) > 0) {
    }
  }
  return g_arrived.exchange(0);
}

}  // namespace kt
