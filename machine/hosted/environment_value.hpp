// Machine::environment() for a value that the hosted system keeps whole: as
// much of it as `capacity` holds, with a NUL after it, and its whole length.
#pragma once

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace kt {

inline int hand_on_environment_value(std::string_view value, char* out, int capacity) {
  if (capacity > 0) {
    const size_t stored = std::min(value.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(out, value.data(), stored);
    out[stored] = 0;
  }
  return static_cast<int>(std::min<size_t>(value.size(), INT_MAX));
}

}  // namespace kt
