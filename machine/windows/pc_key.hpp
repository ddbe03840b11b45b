// A key event of the Windows console turned into what the PC's keyboard BIOS
// would have put into its buffer: scan code << 8 | character. Kept free of
// <windows.h>, so the table is tested on any host.
#pragma once

#include <cstdint>
#include <optional>

namespace kt {

// The fields of KEY_EVENT_RECORD that decide the PC key.
struct ConsoleKey {
  uint16_t virtual_key;   // wVirtualKeyCode
  uint16_t scan_code;     // wVirtualScanCode
  char16_t character;     // uChar.UnicodeChar, 0 for keys that type nothing
  uint32_t control_state; // dwControlKeyState
};

// dwControlKeyState bits.
namespace console_state {
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
}  // namespace console_state

// The PC key of a key going down; nothing for keys that put nothing into the
// BIOS buffer (Shift, Ctrl, Alt, the locks) and for keys without a PC form.
// Esc and the cursor keys are known by their virtual-key codes (the console
// may give Esc no character); the grey and the keypad arrows give the same
// codes; Ctrl and Alt with an arrow give the BIOS's own codes for them.
std::optional<uint16_t> pc_key(const ConsoleKey& key);

}  // namespace kt
