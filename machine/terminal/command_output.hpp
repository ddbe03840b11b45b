// Runs a helper program (tmux, GNU screen) and collects what it prints.
#pragma once

#include <optional>
#include <string>

namespace kt {

// Runs `argv` (found on PATH) with its standard input and error on
// /dev/null; what it printed, when it ended well (exit status 0) within
// `timeout_ms`. A helper that takes longer is killed.
std::optional<std::string> capture_output(const char* const argv[], int timeout_ms);

}  // namespace kt
