// The processes that one process has started, directly or through others:
// what a command run through the shell has become (the shell, and what it
// runs). Read from /proc where the system has it; elsewhere none are known.
#pragma once

#include <sys/types.h>

#include <vector>

namespace kt {

std::vector<pid_t> descendants_of(pid_t ancestor);

}  // namespace kt
