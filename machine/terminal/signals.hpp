// The signals the terminal machine reacts to: every signal whose default
// action ends a program, but the crashes (rescue.hpp), ends it once the
// terminal is handed back; TSTP and CONT (suspend and resume), WINCH (new
// size), CHLD (a command ended or stopped).
// The handlers only record the signal and wake the machine's wait through a
// self-pipe; the machine acts on them at its next check. A signal that was
// ignored when the program started (nohup, a background job of a shell
// without job control) stays ignored.
#pragma once

#include <csignal>
#include <cstdint>

namespace kt {

// Signals that end the program, once it has handed the terminal back.
inline constexpr int kTerminatingSignals[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Signals that tell of a change: a suspend, a resume, a new size, a command's end.
inline constexpr int kChangeSignals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGCHLD};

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
  static int wake_fd();
  // Whether a signal is waiting for take(); cheap.
  static bool pending();
  // The signals that arrived since the last call, as bits 1 << signal number.
  static uint64_t take();

  static constexpr uint64_t bit(int signal) { return uint64_t{1} << signal; }
  // Whether `signal` acts on this program: false when it was ignored at the start.
  static bool honoured(int signal);

  // Whether a signal that ends the program has arrived and not been taken.
  static bool ending_pending();

  // Stops this process as the terminal's suspend key does (the job, when
  // `whole_job`: every process of the group, as the key would have), and
  // returns once it is continued.
  static void stop(bool whole_job);
  // Ends the process by `signal` with its default action, so that whoever
  // waits for it sees that signal; the job too when `whole_job`.
  [[noreturn]] static void die_of(int signal, bool whole_job);
};

}  // namespace kt
