// SPLITARGS: the command tail cut into words at blanks and tabs.
#pragma once

#include "common/console.hpp"

namespace kt {

// Stores word k at words[k] for k from 1 to the word count; words[0] is never
// touched. Stops at the first character of a word beyond `limit`.
void split_args(Console& console, Int& count, Text* words, Int limit);

}  // namespace kt
