#include "machine/windows/pc_key.hpp"

#include <array>

#include "machine/hosted/cp437.hpp"

namespace kt {
namespace {

// Virtual-key codes (winuser.h).
namespace vk {
constexpr uint16_t kReturn = 0x0D, kEscape = 0x1B, kClear = 0x0C;
constexpr uint16_t kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24;
constexpr uint16_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr uint16_t kInsert = 0x2D, kDelete = 0x2E;
constexpr uint16_t kDigit0 = 0x30, kDigit1 = 0x31, kDigit9 = 0x39;
constexpr uint16_t kF1 = 0x70, kF10 = 0x79, kF11 = 0x7A, kF12 = 0x7B;
}  // namespace vk

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kCtrlEnter = 0x1C0A;
constexpr uint16_t kAltEnter = 0x1C00;
constexpr uint16_t kEsc = 0x011B;
constexpr uint8_t kAltDigit1 = 0x78;  // Alt+1 to Alt+9, then Alt+0

// The BIOS's scan codes of a key that types nothing, alone and with Shift,
// Ctrl or Alt; 0 where the BIOS gives nothing.
struct ExtendedKey {
  uint16_t virtual_key;
  uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ExtendedKey, 11> kCursorKeys = {{
    {vk::kHome, 0x47, 0x47, 0x77, 0x97},
    {vk::kUp, 0x48, 0x48, 0x8D, 0x98},
    {vk::kPageUp, 0x49, 0x49, 0x84, 0x99},
    {vk::kLeft, 0x4B, 0x4B, 0x73, 0x9B},
    {vk::kClear, 0x4C, 0x4C, 0x8F, 0},  // the keypad's centre
    {vk::kRight, 0x4D, 0x4D, 0x74, 0x9D},
    {vk::kEnd, 0x4F, 0x4F, 0x75, 0x9F},
    {vk::kDown, 0x50, 0x50, 0x91, 0xA0},
    {vk::kPageDown, 0x51, 0x51, 0x76, 0xA1},
    {vk::kInsert, 0x52, 0x52, 0x92, 0xA2},
    {vk::kDelete, 0x53, 0x53, 0x93, 0xA3},
}};

// F1-F10 run in steps of one from these; F11 and F12 lie elsewhere.
constexpr ExtendedKey kF1Codes = {vk::kF1, 0x3B, 0x54, 0x5E, 0x68};
constexpr ExtendedKey kF11Codes = {vk::kF11, 0x85, 0x87, 0x89, 0x8B};

struct Modifiers {
  bool shift, ctrl, alt;
};

uint8_t scan_for(const ExtendedKey& key, Modifiers mods, uint8_t step) {
  uint8_t scan = mods.alt ? key.alt : mods.ctrl ? key.ctrl : mods.shift ? key.shift : key.plain;
  return scan == 0 ? 0 : static_cast<uint8_t>(scan + step);
}

std::optional<uint8_t> extended_scan(uint16_t virtual_key, Modifiers mods) {
  for (const ExtendedKey& key : kCursorKeys) {
    if (key.virtual_key == virtual_key) return scan_for(key, mods, 0);
  }
  if (virtual_key >= vk::kF1 && virtual_key <= vk::kF10) {
    return scan_for(kF1Codes, mods, static_cast<uint8_t>(virtual_key - vk::kF1));
  }
  if (virtual_key == vk::kF11 || virtual_key == vk::kF12) {
    return scan_for(kF11Codes, mods, static_cast<uint8_t>(virtual_key - vk::kF11));
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> pc_key(const ConsoleKey& key) {
  using namespace console_state;
  const Modifiers mods{(key.control_state & kShift) != 0, (key.control_state & (kLeftCtrl | kRightCtrl)) != 0,
                       (key.control_state & (kLeftAlt | kRightAlt)) != 0};
  if (std::optional<uint8_t> scan = extended_scan(key.virtual_key, mods)) {
    if (*scan == 0) return std::nullopt;
    return static_cast<uint16_t>(*scan << 8);
  }
  if (key.virtual_key == vk::kEscape) return kEsc;
  if (key.virtual_key == vk::kReturn) return mods.ctrl ? kCtrlEnter : mods.alt ? kAltEnter : kEnter;
  const uint8_t scan = static_cast<uint8_t>(key.scan_code);
  // Alt with a key gives its scan code alone; Ctrl with Alt is AltGr, which types.
  if (mods.alt && !mods.ctrl) {
    if (key.virtual_key >= vk::kDigit1 && key.virtual_key <= vk::kDigit9) {
      return static_cast<uint16_t>((kAltDigit1 + key.virtual_key - vk::kDigit1) << 8);
    }
    if (key.virtual_key == vk::kDigit0) return static_cast<uint16_t>((kAltDigit1 + 9) << 8);
    if (key.character == 0 || scan == 0) return std::nullopt;
    return static_cast<uint16_t>(scan << 8);
  }
  if (key.character == 0) return std::nullopt;
  return static_cast<uint16_t>(scan << 8 | cp437_from_unicode(key.character));
}

}  // namespace kt
