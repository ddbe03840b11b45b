// Writing a whole buffer to a descriptor that may be slow or non-blocking.
#pragma once

#include <string_view>

namespace kt {

// Writes all of `bytes` to `fd`, waiting while it is full and going on after
// a signal; stops quietly when the other end has gone away.
void write_all(int fd, std::string_view bytes);

}  // namespace kt
