/*
 * Checks the code page 437 mapping against Unicode and the UTF-8 encoder and decoder used with it.
 * The tests cover single bytes to glyphs and back, the UTF-8 length each byte takes, code points
 * encoded and decoded, and UTF-8 text mapped to CP437 with '?' where a character has no form or is
 * malformed.
 */
#include "machine/hosted/cp437.hpp"

#include <gtest/gtest.h>

#include "machine/hosted/utf8.hpp"

namespace kt {
namespace {

TEST(Cp437, GlyphsOfTheWholeTable) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
      {0x0F, U'\u263C'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},      {'~', U'~'},
      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xA9, U'\u2310'}, {0xB0, U'\u2591'},
      {0xB2, U'\u2593'}, {0xC5, U'\u253C'}, {0xCE, U'\u256C'}, {0xDB, U'\u2588'}, {0xDF, U'\u2580'},
      {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : cases) EXPECT_EQ(cp437_to_unicode(byte), glyph) << std::hex << int{byte};
}

// The loop starts at 1 because byte 0's glyph is a space, the same as 0x20's, so byte 0 could not
// come back from it.
TEST(Cp437, EveryByteComesBackFromItsGlyph) {
  for (int byte = 1; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(b)), b) << std::hex << byte;
    std::string utf8;
    append_utf8(utf8, b);
    EXPECT_EQ(utf8_to_cp437(utf8), std::string(1, static_cast<char>(b))) << std::hex << byte;
  }
}

TEST(Cp437, Utf8Lengths) {
  // ASCII takes one byte, and byte 0 also takes one as its space. 0x81 and 0xFF map below U+0800
  // and take two, while 0xB0 and 0x01 map above it and take three.
  const std::pair<uint8_t, size_t> cases[] = {{'A', 1}, {0x00, 1}, {0x81, 2}, {0xFF, 2}, {0xB0, 3}, {0x01, 3}};
  for (const auto& [byte, length] : cases) {
    std::string utf8;
    append_utf8(utf8, byte);
    EXPECT_EQ(utf8.size(), length) << std::hex << int{byte};
  }
}

TEST(Utf8, EncodedInOneToFourBytesAndDecodedBack) {
  // Each case sits at a length edge: U+07FF is the last two-byte point, U+FFFD takes three, and
  // U+10000 through U+10FFFF take four.
  const std::pair<char32_t, std::string> cases[] = {
      {U'A', "A"}, {U'\u00E9', "\xC3\xA9"}, {U'\u07FF', "\xDF\xBF"}, {U'\u2554', "\xE2\x95\x94"},
      {U'\uFFFD', "\xEF\xBF\xBD"}, {U'\U0001F600', "\xF0\x9F\x98\x80"}, {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [ch, utf8] : cases) {
    std::string out;
    append_code_point(out, ch);
    EXPECT_EQ(out, utf8) << std::hex << static_cast<uint32_t>(ch);
    size_t at = 0;
    EXPECT_EQ(decode_utf8(out, at), ch);
  }
}

// A complete character with no CP437 form gives one '?', and a character cut short gives one '?'
// for the bytes it took. Bytes that cannot form a valid character (stray, overlong, surrogate or
// past U+10FFFF) give one '?' each.
TEST(Cp437, FromUtf8WithUnknownAndBrokenCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain\ttext", "plain\ttext"},
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\x81\xE1" "e"},        // Grüße
      {"\xE2\x95\x94\xE2\x95\x90", "\xC9\xCD"},              // ╔═
      {"\xE6\x97\xA5\xF0\x9F\x98\x80", "??"},                // 日 and an emoji: no form
      {"a\xC3", "a?"},                                         // cut short at the end
      {"\xC3(", "?("},                                         // cut short by a new character
      {"\x80\xBF", "??"},                                      // stray continuation bytes
      {"\xC0\xAF", "??"},                                      // overlong lead bytes
      {"\xE0\x80\xAF", "???"},                                 // overlong three-byte form
      {"\xED\xA0\x80", "???"},                                 // a surrogate
      {"\xF4\x90\x80\x80", "????"},                            // past U+10FFFF
      {"\xF0\x9F\x98", "?"},                                   // cut short at the end
      {"\xFF" "x", "?x"},
  };
  for (const auto& [utf8, cp437] : cases) EXPECT_EQ(utf8_to_cp437(utf8), cp437) << utf8;
}

}  // namespace
}  // namespace kt
