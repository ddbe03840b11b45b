// ASCII letters in either case, in the hosted machines' texts (bytes of
// UTF-8 and code page 437 above 7Fh are no letters here).
#pragma once

#include <algorithm>
#include <string_view>

#include "common/ascii.hpp"

namespace kt {

// Whether `a` and `b` are the same but for the case of a-z.
inline bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

}  // namespace kt
