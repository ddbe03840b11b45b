/*
 * Maps each Error to its report message; a value outside the enumerators falls out of the switch
 * and gets "Unprintable error".
 */
#include "common/errors.hpp"

namespace kt {

const char* error_message(Error error) {
  switch (error) {
    case Error::kIllegalFunctionCall: return "Illegal function call";
    case Error::kOverflow: return "Overflow";
    case Error::kOutOfMemory: return "Out of memory";
    case Error::kSubscriptOutOfRange: return "Subscript out of range";
    case Error::kDivisionByZero: return "Division by zero";
    case Error::kTypeMismatch: return "Type mismatch";
    case Error::kOutOfStringSpace: return "Out of string space";
  }
  return "Unprintable error";
}

}  // namespace kt
