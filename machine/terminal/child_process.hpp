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

// The command of a tail "/C command" (the whole tail when it has no /C),
// leading blanks removed.
std::string command_of(const uint8_t* tail, int length);

struct ChildOutcome {
  int error = 0;          // an MS-DOS error code: kDosOk when it ran
  int signal = 0;         // the signal that ended the command; 0 when it exited
  uint64_t deferred = 0;  // signals for this process meanwhile (bits as SignalWatch gives them)
};

// Starts `shell -c command` and waits for it. The error is kDosOk when it
// ran, kDosNotEnoughMemory when the system has no room for another process,
// kDosFileNotFound when the shell cannot be started. While it runs, Ctrl-C
// and Ctrl-\ are the command's (whether they ended it tells the caller what
// to do), Ctrl-Z stops this process with it, SIGTERM and SIGHUP are passed
// on to it; other signals wait in `deferred` for the caller.
ChildOutcome run_and_wait(const std::string& shell, const std::string& command);

}  // namespace kt
