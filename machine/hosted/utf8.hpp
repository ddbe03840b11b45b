// A strict push decoder of UTF-8: one byte at a time in, whole characters
// out. The only UTF-8 decoder of the hosted machines: arguments, keys and the
// terminal's screen report all go through it. Overlong forms, surrogates and
// code points past U+10FFFF are malformed; a sequence cut short counts as one
// malformed character and the byte that cut it starts afresh.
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
      if (byte < low_ || byte > high_) {
        missing_ = 0;
        return Result::kMalformedRedo;
      }
      low_ = 0x80;
      high_ = 0xBF;
      value_ = (value_ << 6) | (byte & 0x3F);
      return --missing_ == 0 ? Result::kComplete : Result::kIncomplete;
    }
    if (byte < 0x80) {
      value_ = byte;
      return Result::kComplete;
    }
    // The range of the second byte rules out overlong forms (E0, F0),
    // surrogates (ED) and code points past U+10FFFF (F4).
    if (byte >= 0xC2 && byte <= 0xDF) return start(byte & 0x1F, 1, 0x80, 0xBF);
    if (byte == 0xE0) return start(byte & 0x0F, 2, 0xA0, 0xBF);
    if (byte == 0xED) return start(byte & 0x0F, 2, 0x80, 0x9F);
    if (byte >= 0xE1 && byte <= 0xEF) return start(byte & 0x0F, 2, 0x80, 0xBF);
    if (byte == 0xF0) return start(byte & 0x07, 3, 0x90, 0xBF);
    if (byte == 0xF4) return start(byte & 0x07, 3, 0x80, 0x8F);
    if (byte >= 0xF1 && byte <= 0xF3) return start(byte & 0x07, 3, 0x80, 0xBF);
    return Result::kMalformed;
  }

  char32_t value() const { return value_; }
  // Forgets a character under way (it was cut short by time or by the end).
  void reset() { missing_ = 0; }

 private:
  Result start(char32_t bits, int continuation_bytes, uint8_t low, uint8_t high) {
    value_ = bits;
    missing_ = continuation_bytes;
    low_ = low;
    high_ = high;
    return Result::kIncomplete;
  }

  char32_t value_ = 0;
  int missing_ = 0;
  uint8_t low_ = 0x80;   // the range of the next continuation byte
  uint8_t high_ = 0xBF;
};

}  // namespace kt
