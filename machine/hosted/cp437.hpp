// Code page 437 and Unicode: one 256-entry table, the control-range glyphs included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kt {

// The Unicode character shown for a CP437 byte (0x00 shows as a blank).
char32_t cp437_to_unicode(uint8_t byte);
// Appends the UTF-8 form of a CP437 byte.
void append_utf8(std::string& out, uint8_t byte);
// The CP437 byte for a Unicode character, '?' when it has none.
uint8_t cp437_from_unicode(char32_t ch);
// The character of the UTF-8 sequence at `at`, which moves past it; a
// malformed sequence gives U+FFFD and moves past its bytes that belong together.
char32_t decode_utf8(std::string_view utf8, size_t& at);
// A UTF-8 string as CP437 bytes, one byte per character ('?' for characters
// without a CP437 form and for malformed bytes).
std::string utf8_to_cp437(const std::string& utf8);

}  // namespace kt
