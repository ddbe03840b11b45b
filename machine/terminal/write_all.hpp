// Writing a whole buffer to a descriptor that may be slow, full or non-blocking.
#pragma once

#include <string_view>

namespace kt {

// Writes all of `bytes` to `fd`, waiting while it is full and going on after
// a signal, unless a signal that ends the program has come (SignalWatch):
// then the program must act on it, even while nobody reads what it writes.
// Stops quietly when the other end has gone away. True when all was written.
bool write_all(int fd, std::string_view bytes);

// Writes as much of `bytes` as `fd` takes without waiting (a program that is
// ending writes what it can); the rest is dropped.
void write_what_fits(int fd, std::string_view bytes);

}  // namespace kt
