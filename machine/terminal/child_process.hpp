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

// Starts `shell -c command` and waits for it. Returns the MS-DOS error code:
// kDosOk when it ran, kDosNotEnoughMemory when the system has no room for
// another process, kDosFileNotFound when the shell cannot be started. While
// it runs, Ctrl-C and Ctrl-\ are the child's alone and Ctrl-Z stops this
// process with it; other signals that arrive are added to `deferred` (bits
// as SignalWatch gives them) for the caller to act on.
int run_and_wait(const std::string& shell, const std::string& command, uint64_t& deferred);

}  // namespace kt
