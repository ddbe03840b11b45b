// Running the interpreter the way MS-DOS's load-and-execute does for the
// programs: the interpreter they name, started with a command line and
// waited for.
#pragma once

#include <string>

namespace kt {

// Starts `program` with `arguments` after its quoted name (both UTF-8) and
// waits for it to end; it shares the console and the standard handles.
// "\COMMAND.COM", which the programs name when COMSPEC is not set, is the
// system's cmd.exe. Returns the MS-DOS error code: kDosOk when it ran,
// kDosNotEnoughMemory when the system has no room for it, kDosFileNotFound
// when it cannot be started.
int run_and_wait(const std::string& program, const std::string& arguments);

}  // namespace kt
