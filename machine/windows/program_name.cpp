/*
 * Cuts the program's name from a command line by scanning to the first blank or tab outside double
 * quotes.
 */
#include "machine/windows/program_name.hpp"

namespace kt {

std::string_view after_program_name(std::string_view line) {
  bool quoted = false;
  size_t at = 0;
  for (; at < line.size(); ++at) {
    char c = line[at];
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == ' ' || c == '\t')) break;
  }
  return line.substr(at);
}

}  // namespace kt
