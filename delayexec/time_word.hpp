// The time word of tamsel's command line: hh:mm, read into an hour field and
// a minute field of two digits each, the forms the wait phases compare.
#pragma once

#include "common/text.hpp"

namespace kt {

// Reads `word` as two digits of hour (00-23), any one character, two digits
// of minute (00-59); whatever follows the minute is ignored. A one-digit hour
// before a non-digit (3:15, 3.15) and a one-digit minute that ends the word
// after a non-digit (15:5) get a leading zero. Any other form (letters or
// signs in a field, a missing minute, a value out of range) is refused: the
// result is false and the fields are left as they were.
bool read_time_word(Runtime& rt, const Text& word, Text& hour, Text& minute);

}  // namespace kt
