#include "machine/terminal/rescue.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <exception>

namespace kt::rescue {
namespace {

// The faults of the program itself, which stop it where it stands: a return
// from their handler would run into them again.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// The handler's own stack, so that a stack overflow is handed back too.
constexpr size_t kAlternateStackBytes = 64 * 1024;
alignas(16) char g_alternate_stack[kAlternateStackBytes];

// Read by the handler; written by arm() and disarm() with the flag down, so
// the handler never sees them half made.
std::atomic<bool> g_armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
char g_bytes[kMaxBytes];
size_t g_length = 0;
int g_screen = -1;
int g_control = -1;
bool g_has_modes = false;
termios g_modes{};
bool g_installed = false;
std::terminate_handler g_previous_terminate = nullptr;

void hand_back() {
  if (!g_armed.exchange(false)) return;
  size_t done = 0;
  while (g_screen >= 0 && done < g_length) {
    const ssize_t n = write(g_screen, g_bytes + done, g_length - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (g_control >= 0 && g_has_modes) tcsetattr(g_control, TCSANOW, &g_modes);
}

void on_crash(int signal) {
  hand_back();
  // The handler was reset on entry (SA_RESETHAND): the signal now does what
  // it does by default.
  raise(signal);
}

void on_terminate() {
  hand_back();
  // The standard handler reports the exception, on a terminal that can show it, and aborts.
  if (g_previous_terminate) g_previous_terminate();
  abort();
}

}  // namespace

void install() {
  if (g_installed) return;
  g_installed = true;
  stack_t alternate{};
  alternate.ss_sp = g_alternate_stack;
  alternate.ss_size = kAlternateStackBytes;
  const bool on_own_stack = sigaltstack(&alternate, nullptr) == 0;
  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER | (on_own_stack ? SA_ONSTACK : 0);
  for (int signal : kCrashSignals) sigaction(signal, &action, nullptr);
  g_previous_terminate = std::set_terminate(on_terminate);
}

void arm(int screen_fd, std::string_view bytes, int control_fd, const termios* modes) {
  g_armed.store(false);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_length = std::min(bytes.size(), kMaxBytes);
  std::copy_n(bytes.data(), g_length, g_bytes);
  g_screen = screen_fd;
  g_control = control_fd;
  g_has_modes = modes != nullptr;
  if (modes) g_modes = *modes;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_armed.store(true);
}

void disarm() { g_armed.store(false); }

}  // namespace kt::rescue
