#include "machine/terminal/glyph_fallback.hpp"

#include <string_view>

namespace kt {
namespace {

constexpr uint8_t kFirstBoxCharacter = 0xB0;  // the shades, then the frames
constexpr uint8_t kFirstGraphicAscii = 0x20;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kFirstUpperHalf = 0x80;

// B0h-DFh, 16 a line; a blank where the set has nothing near.
constexpr std::string_view kDecGraphics =
    "aaaxuuukkuxkjjjk"   // B0 ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    "mvwtqnttmlvwtqnv"   // C0 └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    "vwwmmllnnjl0    ";  // D0 ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀

// 00h-1Fh, the glyphs of the control range.
constexpr std::string_view kLowAscii =
    " oo????*#o#????*"   // 00  ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    "><|!PS-|^v><L-^v";  // 10 ►◄↕‼¶§▬↨↑↓→←∟↔▲▼

// 80h-FFh.
constexpr std::string_view kHighAscii =
    "CueaaaaceeeiiiAA"   // 80 ÇüéâäàåçêëèïîìÄÅ
    "EaAooouuyOUcLYPf"   // 90 ÉæÆôöòûùÿÖÜ¢£¥₧ƒ
    "aiounNao?--?\?!<>"   // A0 áíóúñÑªº¿⌐¬½¼¡«»
    "###|++++++|+++++"   // B0 ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    "++++-++++++++-++"   // C0 └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    "+++++++++++#####"   // D0 ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    "aBGpSsutFOOd?fen"   // E0 αßΓπΣσµτΦΘΩδ∞φε∩
    "=+><?\?/~o..vn2# ";  // F0 ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ and the non-breaking space

}  // namespace

char dec_graphics_of(uint8_t cp437) {
  const size_t at = static_cast<size_t>(cp437 - kFirstBoxCharacter);
  if (cp437 < kFirstBoxCharacter || at >= kDecGraphics.size() || kDecGraphics[at] == ' ') return 0;
  return kDecGraphics[at];
}

char ascii_of(uint8_t cp437) {
  if (cp437 < kFirstGraphicAscii) return kLowAscii[cp437];
  if (cp437 < kDelete) return static_cast<char>(cp437);
  if (cp437 == kDelete) return '?';  // ⌂
  return kHighAscii[cp437 - kFirstUpperHalf];
}

}  // namespace kt
