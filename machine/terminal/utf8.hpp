// A push decoder of UTF-8: one byte at a time in, whole characters out.
// Shared by the key decoder and the command line, which both turn UTF-8 into
// code page 437 one character at a time.
#pragma once

#include <cstdint>

namespace kt {

class Utf8Decoder {
 public:
  enum class Result {
    kIncomplete,     // more bytes of the character are due
    kComplete,       // value() holds the character
    kMalformed,      // this byte begins or continues nothing
    kMalformedRedo,  // the character before was cut short; push this byte again
  };

  Result push(uint8_t byte) {
    if (missing_ > 0) {
      if ((byte & 0xC0) != 0x80) {
        missing_ = 0;
        return Result::kMalformedRedo;
      }
      value_ = (value_ << 6) | (byte & 0x3F);
      return --missing_ == 0 ? Result::kComplete : Result::kIncomplete;
    }
    if (byte < 0x80) {
      value_ = byte;
      return Result::kComplete;
    }
    if (byte >= 0xC2 && byte <= 0xDF) return start(byte & 0x1F, 1);
    if (byte >= 0xE0 && byte <= 0xEF) return start(byte & 0x0F, 2);
    if (byte >= 0xF0 && byte <= 0xF4) return start(byte & 0x07, 3);
    return Result::kMalformed;
  }

  char32_t value() const { return value_; }
  bool pending() const { return missing_ > 0; }
  void reset() { missing_ = 0; }

 private:
  Result start(char32_t bits, int continuation_bytes) {
    value_ = bits;
    missing_ = continuation_bytes;
    return Result::kIncomplete;
  }

  char32_t value_ = 0;
  int missing_ = 0;
};

}  // namespace kt
