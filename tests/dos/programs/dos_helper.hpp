// What the small test and benchmark programs for DOS share: the words of the
// command tail, numbers in and out, keys stored as typed, ending, writing a
// whole file, and staying resident with a hook on an interrupt.
#pragma once

#include <cstdint>

#include "machine/dos/real_mode.hpp"

namespace kt::dos {

// The words of the command tail in the PSP, one after the other.
class TailWords {
 public:
  TailWords() : at_(at_offset<const char>(kTail)) {}
  // The next word, NUL-terminated in `out` (at most 31 characters); false when none is left.
  bool next(char (&out)[32]) {
    while (*at_ == ' ' || *at_ == '\t') ++at_;
    int length = 0;
    for (; *at_ != '\r' && *at_ != 0 && *at_ != ' ' && *at_ != '\t'; ++at_) {
      if (length < 31) out[length++] = *at_;
    }
    out[length] = 0;
    return length > 0;
  }
  // What follows the words read so far, up to the carriage return.
  const char* rest() const { return at_; }

 private:
  static constexpr uint16_t kTail = 0x81;
  const char* at_;
};

// The value of a word of hexadecimal (base 16) or decimal (base 10) digits.
inline uint32_t parse_number(const char* word, uint32_t base) {
  uint32_t value = 0;
  for (; *word; ++word) {
    char c = *word;
    uint32_t digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * base + digit;
  }
  return value;
}

// Stores a key (scan code << 8 | character) in the BIOS keyboard buffer, as
// if typed (INT 16h AH=05h); false when the buffer is full.
inline bool stuff_key(uint16_t key) {
  Registers r{0x0500};
  r.cx = key;
  keyboard_call(r);
  return (r.ax & 0xFF) == 0;
}

// `value` in decimal, NUL-terminated, into `out`.
inline void to_decimal(uint32_t value, char (&out)[12]) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  out[count] = 0;
}

[[noreturn]] inline void end_program(uint8_t status) {
  Registers r;
  r.ax = static_cast<uint16_t>(0x4C00 | status);
  dos_call(r);
  __builtin_unreachable();
}

// Creates (or empties) the file `name` and writes `size` bytes to it; false on failure.
inline bool write_file(const char* name, const void* bytes, uint16_t size) {
  Registers r;
  r.ax = 0x3C00;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
  if (dos_call(r)) return false;
  uint16_t handle = r.ax;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = size;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes));
  bool failed = dos_call(r) || r.ax != size;
  r.ax = 0x3E00;
  r.bx = handle;
  return !dos_call(r) && !failed;
}

// The timer's user interrupt, called on every tick after the BIOS has counted it.
inline constexpr uint8_t kTimerTickVector = 0x1C;

extern "C" char __bss_end[];

// Ends the program but keeps it in memory, the image up to the end of .bss,
// for the interrupt handlers it installed.
[[noreturn]] inline void stay_resident() {
  Registers r;
  r.ax = 0x3100;
  r.dx = static_cast<uint16_t>((reinterpret_cast<uintptr_t>(__bss_end) + 15) / 16);
  dos_call(r);
  __builtin_unreachable();
}

}  // namespace kt::dos
