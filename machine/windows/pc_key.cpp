/*
 * Maps a console key event to a BIOS key word. Cursor and function keys are found by virtual-key
 * code and take the scan code for the strongest modifier held: Alt, then Ctrl, then Shift, else
 * the plain code. Esc and Enter have fixed words. Alt with a key gives its scan code alone, and
 * other keys give their scan code with the character in code page 437.
 */
#include "machine/windows/pc_key.hpp"

#include <array>

#include "machine/hosted/cp437.hpp"
#include "machine/pc_keys.hpp"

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

constexpr uint16_t kEnter = pc_keys::word(pc_keys::kEnter, '\r');
constexpr uint16_t kCtrlEnter = pc_keys::word(pc_keys::kEnter, '\n');
constexpr uint16_t kAltEnter = pc_keys::word(pc_keys::kEnter);
constexpr uint16_t kEsc = pc_keys::word(pc_keys::kEscape, 0x1B);
// A key that types nothing, and its scan codes.
struct ExtendedKey {
  uint16_t virtual_key;
  pc_keys::Extended codes;
};

constexpr std::array<ExtendedKey, 11> kCursorKeys = {{
    {vk::kHome, pc_keys::kHome},
    {vk::kUp, pc_keys::kUp},
    {vk::kPageUp, pc_keys::kPageUp},
    {vk::kLeft, pc_keys::kLeft},
    {vk::kClear, pc_keys::kCentre},
    {vk::kRight, pc_keys::kRight},
    {vk::kEnd, pc_keys::kEnd},
    {vk::kDown, pc_keys::kDown},
    {vk::kPageDown, pc_keys::kPageDown},
    {vk::kInsert, pc_keys::kInsert},
    {vk::kDelete, pc_keys::kDelete},
}};

// F1-F10 run in steps of one from these; F11 and F12 lie elsewhere.
constexpr ExtendedKey kF1Codes = {vk::kF1, pc_keys::kF1};
constexpr ExtendedKey kF11Codes = {vk::kF11, pc_keys::kF11};

struct Modifiers {
  bool shift, ctrl, alt;
};

uint8_t scan_for(const ExtendedKey& key, Modifiers mods, uint8_t step) {
  const pc_keys::Extended& codes = key.codes;
  uint8_t scan = mods.alt ? codes.alt : mods.ctrl ? codes.ctrl : mods.shift ? codes.shift : codes.plain;
  // A 0 entry means no code for these modifiers and stays 0, so the step never turns it into
  // another key's code; e.g. F5 with Shift adds step 4 to F1's Shift code.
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
    // F11 and F12 share one base, at step 0 or 1.
    return scan_for(kF11Codes, mods, static_cast<uint8_t>(virtual_key - vk::kF11));
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> pc_key(const ConsoleKey& key) {
  using namespace console_state;
  // Either Shift sets kShift; Ctrl and Alt each count from the left or the right key.
  const Modifiers mods{(key.control_state & kShift) != 0, (key.control_state & (kLeftCtrl | kRightCtrl)) != 0,
                       (key.control_state & (kLeftAlt | kRightAlt)) != 0};
  if (std::optional<uint8_t> scan = extended_scan(key.virtual_key, mods)) {
    // A known key with no code for these modifiers yields nothing, while a key not in the tables
    // falls through to the rules below.
    if (*scan == 0) return std::nullopt;
    return static_cast<uint16_t>(*scan << 8);
  }
  if (key.virtual_key == vk::kEscape) return kEsc;
  // With both Ctrl and Alt held, Enter gives the Ctrl word.
  if (key.virtual_key == vk::kReturn) return mods.ctrl ? kCtrlEnter : mods.alt ? kAltEnter : kEnter;
  const uint8_t scan = static_cast<uint8_t>(key.scan_code);
  // Alt with a key gives its scan code alone; Ctrl with Alt is AltGr, which types.
  if (mods.alt && !mods.ctrl) {
    // Alt with a top-row digit takes the codes from kAltDigit1 on, one per digit, and kAltDigit0
    // for 0.
    if (key.virtual_key >= vk::kDigit1 && key.virtual_key <= vk::kDigit9) {
      return pc_keys::word(static_cast<uint8_t>(pc_keys::kAltDigit1 + key.virtual_key - vk::kDigit1));
    }
    if (key.virtual_key == vk::kDigit0) return pc_keys::word(pc_keys::kAltDigit0);
    // Alt with a key that types nothing, or with no scan code, yields nothing.
    if (key.character == 0 || scan == 0) return std::nullopt;
    return static_cast<uint16_t>(scan << 8);
  }
  if (key.character == 0) return std::nullopt;
  // Without Alt, a key that types nothing yields nothing; only the low 8 bits of the scan code are
  // kept.
  return static_cast<uint16_t>(scan << 8 | cp437_from_unicode(key.character));
}

}  // namespace kt
