// Running the interpreter the way MS-DOS's load-and-execute does for the
// programs: the interpreter they name and the tail "/C command" become a
// POSIX shell started with -c and the command, and the caller waits for it.
#pragma once

#include <cstdint>
#include <string>

namespace kt {

// "\COMMAND.COM", which the programs name when COMSPEC is not set, is
// /bin/sh; any other name is used as it is.
std::string interpreter(const char* program);

struct ChildOutcome {
  int error = 0;          // an MS-DOS error code: kDosOk when it ran
  int signal = 0;         // the signal that ended the command; 0 when it exited
  uint64_t deferred = 0;  // signals for this process meanwhile (bits as SignalWatch gives them)
};

// Starts `shell -c command` and waits for it. The error is kDosOk when it
// ran, kDosNotEnoughMemory when the system has no room for another process,
// kDosFileNotFound when the shell cannot be started.
//
// The command runs in a process group of its own, as a shell runs a job, so
// that a signal reaches it and everything it started on any system: INT,
// QUIT, TERM and HUP sent to this process are passed on to that group.
// While this program is in front at `terminal_fd` (its controlling terminal;
// -1 for none) that group is the terminal's foreground group, so the
// terminal's keys (Ctrl-C, Ctrl-Z) reach the command. When the command stops
// (Ctrl-Z, or reading the terminal from the background), this program takes
// the terminal back and stops its own job too, so the shell sees the job
// stopped; continued, it hands the terminal on when in front and continues
// the command. Other signals wait in `deferred` for the caller.
ChildOutcome run_and_wait(const std::string& shell, const std::string& command, int terminal_fd);

}  // namespace kt
