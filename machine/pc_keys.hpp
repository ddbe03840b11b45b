// The PC keyboard's codes as the BIOS delivers them (INT 16h: the scan code
// in the high byte, the character in the low byte). One table for the
// machines that make them and for the programs that read them.
#pragma once

#include <cstdint>

namespace kt::pc_keys {

// Scan codes of keys that type a character.
inline constexpr uint8_t kEscape = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;

// Scan codes of a key that types nothing: alone, with Shift, with Ctrl and
// with Alt; 0 where the BIOS gives nothing.
struct Extended {
  uint8_t plain, shift, ctrl, alt;
};
inline constexpr Extended kHome{0x47, 0x47, 0x77, 0x97};
inline constexpr Extended kUp{0x48, 0x48, 0x8D, 0x98};
inline constexpr Extended kPageUp{0x49, 0x49, 0x84, 0x99};
inline constexpr Extended kLeft{0x4B, 0x4B, 0x73, 0x9B};
inline constexpr Extended kCentre{0x4C, 0x4C, 0x8F, 0};  // the keypad's 5 without Num Lock
inline constexpr Extended kRight{0x4D, 0x4D, 0x74, 0x9D};
inline constexpr Extended kEnd{0x4F, 0x4F, 0x75, 0x9F};
inline constexpr Extended kDown{0x50, 0x50, 0x91, 0xA0};
inline constexpr Extended kPageDown{0x51, 0x51, 0x76, 0xA1};
inline constexpr Extended kInsert{0x52, 0x52, 0x92, 0xA2};
inline constexpr Extended kDelete{0x53, 0x53, 0x93, 0xA3};
inline constexpr Extended kF1{0x3B, 0x54, 0x5E, 0x68};   // F2 to F10 follow in steps of one
inline constexpr Extended kF11{0x85, 0x87, 0x89, 0x8B};  // F12 is one above

// Alt with a digit: Alt+1 to Alt+9 in steps of one, then Alt+0.
inline constexpr uint8_t kAltDigit1 = 0x78;
inline constexpr uint8_t kAltDigit0 = 0x81;

// A key's word as INT 16h gives it.
constexpr uint16_t word(uint8_t scan, uint8_t character = 0) {
  return static_cast<uint16_t>(scan << 8 | character);
}

}  // namespace kt::pc_keys
