// The signals the terminal machine reacts to: INT, TERM, HUP, QUIT and PIPE
// (end the program), TSTP and CONT (suspend and resume), WINCH (new size).
// The handlers only record the signal and wake the machine's wait through a
// self-pipe; the machine acts on them at its next check.
#pragma once

#include <csignal>
#include <cstdint>

namespace kt {

// Signals that end the program, once it has handed the terminal back.
inline constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
// Signals that tell of a change: a suspend, a resume, a new size.
inline constexpr int kChangeSignals[] = {SIGTSTP, SIGCONT, SIGWINCH};

class SignalWatch {
 public:
  SignalWatch() = default;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
  ~SignalWatch() { uninstall(); }

  // One watch per process. Returns false when the self-pipe cannot be made.
  bool install();
  // Puts back the handlers that were there before; safe when not installed.
  void uninstall();

  // Readable when a signal has arrived since the last take(); -1 when not installed.
  int wake_fd() const;
  // Whether a signal is waiting for take(); cheap.
  static bool pending();
  // The signals that arrived since the last call, as bits 1 << signal number.
  static uint64_t take();

  static constexpr uint64_t bit(int signal) { return uint64_t{1} << signal; }
};

}  // namespace kt
