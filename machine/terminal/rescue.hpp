// The last resort when the program crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGSYS, SIGTRAP, an exception nobody catches): the bytes that
// hand the terminal back and the modes it was found in, made ready
// beforehand, are written by the handler with async-signal-safe calls only,
// on a stack of its own (a stack overflow crashes too); then the program
// dies of the signal, as it would have.
#pragma once

#include <termios.h>

#include <string_view>

namespace kt::rescue {

// Installs the handlers (and the terminate handler) once per process.
void install();
// Should the program crash from now on: write `bytes` (at most kMaxBytes) to
// `screen_fd` and set `modes` (when given) on `control_fd`.
void arm(int screen_fd, std::string_view bytes, int control_fd, const termios* modes);
// The terminal is as it was found: a crash needs to do nothing.
void disarm();

inline constexpr size_t kMaxBytes = 64;

}  // namespace kt::rescue
