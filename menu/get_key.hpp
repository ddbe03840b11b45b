// GETKEY: waits for one of the six keys the menu understands and names it.
#pragma once

#include "common/console.hpp"

namespace kt {

// "UP", "DOWN", "LEFT", "RIGHT", "CR" or "ESC". Every other key is taken from
// the keyboard and dropped; between polls the machine idles until a key can
// have arrived.
Text get_key(Console& console);

// The name of a key code, or nullptr for a key the menu ignores. An extended
// key is told by its last character (its scan code), an ordinary one by its
// character code.
const char* key_name(const Text& key);

}  // namespace kt
