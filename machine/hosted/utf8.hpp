// UTF-8 both ways, the only coder of it in the hosted machines: a strict
// push decoder (arguments, keys and the terminal's screen report all go
// through it) and the encoder of one character. The decoder takes one byte
// at a time and gives whole characters; overlong forms, surrogates and code
// points past U+10FFFF are malformed; a sequence cut short counts as one
// malformed character and the byte that cut it starts afresh.
#pragma once

#include <cstdint>
#include <string>

namespace kt {

// The UTF-8 form of a character: one to four bytes.
struct Utf8Bytes {
  uint8_t length;
  char bytes[4];
};

constexpr Utf8Bytes utf8_bytes(char32_t ch) {
  auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  auto follow = [&](int shift) { return byte(0x80 | (ch >> shift & 0x3F)); };
  if (ch < 0x80) return {1, {byte(ch), 0, 0, 0}};
  if (ch < 0x800) return {2, {byte(0xC0 | ch >> 6), follow(0), 0, 0}};
  if (ch < 0x10000) return {3, {byte(0xE0 | ch >> 12), follow(6), follow(0), 0}};
  return {4, {byte(0xF0 | ch >> 18), follow(12), follow(6), follow(0)}};
}

// Appends a character as UTF-8.
inline void append_code_point(std::string& out, char32_t ch) {
  const Utf8Bytes utf8 = utf8_bytes(ch);
  out.append(utf8.bytes, utf8.length);
}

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
