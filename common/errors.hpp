// The fatal errors a program can stop with; the number is the error's identity.
#pragma once

#include <cstdint>

namespace kt {

enum class Error : uint8_t {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
};

// The message a report shows for the error.
const char* error_message(Error error);

}  // namespace kt
