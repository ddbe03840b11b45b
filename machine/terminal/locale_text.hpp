// The character set of the user's locale: what the terminal shows, and what
// the arguments are written in.
#pragma once

#include <string>
#include <string_view>

#include "machine/hosted/command_line.hpp"

namespace kt {

// The character set of the locale that the environment names (LC_ALL,
// LC_CTYPE, LANG), such as "UTF-8" or "ISO-8859-1"; empty when that locale
// does not exist here.
std::string locale_codeset();

// Whether `codeset` names UTF-8, in any of its spellings.
bool names_utf8(const char* codeset);

// A reader of the arguments' characters in `codeset`; none (UTF-8) where
// the codeset is UTF-8, ASCII (the C locale, whose bytes above 7Fh mean
// nothing of their own and are taken as UTF-8) or unknown here.
CommandLine::CharacterReader argument_reader(const std::string& codeset);

}  // namespace kt
