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
bool g_watching[kCount];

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

struct sigaction recording_action() {
  struct sigaction action {};
  action.sa_handler = record;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns so the loop can act
  return action;
}

// What the handler becomes for `signal`, so that a stop or an end by it
// takes its default course; then the signal is sent.
void send_with_default_action(int signal, bool whole_job) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  if (whole_job) kill(0, signal);
  else raise(signal);
}

bool make_pipe(int fds[2]) {
  if (pipe(fds) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    fcntl(fds[i], F_SETFD, FD_CLOEXEC);
    fcntl(fds[i], F_SETFL, O_NONBLOCK);  // a new pipe has no other status flags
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
  struct sigaction action = recording_action();
  for (size_t i = 0; i < kCount; ++i) {
    sigaction(watched(i), &action, &g_previous[i]);
    // A signal ignored since the start stays ignored, but for the change
    // signals other than the suspend: an ignored SIGCHLD would even take the
    // command's status away. (One arriving meanwhile is forgotten.)
    const bool may_stay_ignored = i < kTerminatingCount || watched(i) == SIGTSTP;
    g_watching[i] = !(may_stay_ignored && g_previous[i].sa_handler == SIG_IGN);
    if (g_watching[i]) continue;
    sigaction(watched(i), &g_previous[i], nullptr);
    g_arrived.fetch_and(~bit(watched(i)));
  }
  g_installed = true;
  return true;
}

void SignalWatch::uninstall() {
  if (!g_installed) return;
  for (size_t i = 0; i < kCount; ++i)
    if (g_watching[i]) sigaction(watched(i), &g_previous[i], nullptr);
  close(g_wake_write.exchange(-1));
  close(g_wake_read);
  g_wake_read = -1;
  g_installed = false;
}

int SignalWatch::wake_fd() { return g_wake_read; }

bool SignalWatch::pending() { return g_arrived.load(std::memory_order_relaxed) != 0; }

bool SignalWatch::ending_pending() {
  const uint64_t arrived = g_arrived.load(std::memory_order_relaxed);
  for (int signal : kTerminatingSignals)
    if (arrived & bit(signal)) return true;
  return false;
}

bool SignalWatch::honoured(int signal) {
  for (size_t i = 0; i < kCount; ++i)
    if (watched(i) == signal) return !g_installed || g_watching[i];
  return true;
}

void SignalWatch::stop(bool whole_job) {
  send_with_default_action(SIGTSTP, whole_job);
  // Continued: the handler again, when it was there.
  const size_t i = kTerminatingCount;  // SIGTSTP, the first change signal
  static_assert(kChangeSignals[0] == SIGTSTP);
  if (!g_installed) return;
  struct sigaction action = recording_action();
  sigaction(SIGTSTP, g_watching[i] ? &action : &g_previous[i], nullptr);
}

void SignalWatch::die_of(int signal, bool whole_job) {
  send_with_default_action(signal, whole_job);
  // A signal that does not end the process by default (or is held back by
  // the system) ends it with the shell's status for it all the same.
  _exit(128 + signal);
}

uint64_t SignalWatch::take() {
  if (g_wake_read >= 0) {
    char drain[64];
    while (read(g_wake_read, drain, sizeof drain) > 0) {
    }
  }
  return g_arrived.exchange(0);
}

}  // namespace kt
