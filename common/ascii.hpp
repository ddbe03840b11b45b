// ASCII digits and letters in the programs' texts. Bytes of any width: code
// page 437's letters above 7Fh are neither, and a reader's end marker (-1)
// stays what it is.
#pragma once

namespace kt {

template <typename Ch>
constexpr bool is_digit(Ch ch) {
  return ch >= '0' && ch <= '9';
}

// a-z upper-cased, every other byte unchanged.
template <typename Ch>
constexpr Ch ascii_upper(Ch ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<Ch>(ch - 'a' + 'A') : ch;
}

}  // namespace kt
