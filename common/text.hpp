// A text: 0 to 32767 bytes of code page 437 with value semantics, kept in the
// program's string space. Running out of that space is the fatal error
// "Out of string space".
#pragma once

#include <cstdint>

#include "common/runtime.hpp"

namespace kt {

using Int = int16_t;  // the programs' integer: counts, positions, rows, colours

inline constexpr Int kMaxTextLength = 32767;

class Text {
 public:
  Text() = default;
  // A copy of `length` bytes.
  Text(Runtime& rt, const uint8_t* bytes, Int length);
  // A copy of a NUL-terminated string.
  Text(Runtime& rt, const char* cstr);
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();

  Int length() const { return length_; }
  bool empty() const { return length_ == 0; }
  const uint8_t* data() const { return data_; }
  // Byte at a 0-based index; no check.
  uint8_t operator[](Int index) const { return data_[index]; }
  // Writable byte at a 0-based index; no check. For in-place operations.
  uint8_t* bytes() { return data_; }

  // A text of `length` bytes whose contents the caller fills through bytes().
  static Text uninitialized(Runtime& rt, Int length);

 private:
  void assign(Runtime* rt, const uint8_t* bytes, Int length);
  void release();

  Runtime* rt_ = nullptr;
  uint8_t* data_ = nullptr;
  Int length_ = 0;
};

}  // namespace kt
