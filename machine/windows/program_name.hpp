// The command tail in a Windows command line: what follows the program's
// name, found by the C runtime's rule for that name.
#pragma once

#include <string_view>

namespace kt {

// `line` (GetCommandLineW's text, in UTF-8) without the program's name: the
// name runs to the first blank or tab outside double quotes, and quotes do
// not nest (`"C:\Program Files\korvel.exe" 10 5` gives ` 10 5`). The blanks
// after the name stay, as they do in a DOS command tail.
std::string_view after_program_name(std::string_view line);

}  // namespace kt
