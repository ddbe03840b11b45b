#include "machine/windows/pc_key.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace kt {
namespace {

using namespace console_state;
constexpr uint32_t kEnhanced = 0x0100;  // the grey keys of an enhanced keyboard
constexpr uint32_t kNumLock = 0x0020;

struct Case {
  const char* what;
  ConsoleKey key;
  std::optional<uint16_t> pc;
};

TEST(PcKey, ConsoleKeysBecomeTheBiosCodes) {
  const Case cases[] = {
      // The menu's keys, however they arrive.
      {"Down", {0x28, 0x50, 0, 0}, 0x5000},
      {"grey Down", {0x28, 0x50, 0, kEnhanced}, 0x5000},
      {"keypad Down, no scan code", {0x28, 0, 0, 0}, 0x5000},
      {"grey Up", {0x26, 0x48, 0, kEnhanced}, 0x4800},
      {"Left", {0x25, 0x4B, 0, 0}, 0x4B00},
      {"Right", {0x27, 0x4D, 0, 0}, 0x4D00},
      {"Shift+Up", {0x26, 0x48, 0, kShift}, 0x4800},
      {"Esc without a character", {0x1B, 0x01, 0, 0}, 0x011B},
      {"Esc with its character", {0x1B, 0x01, 0x1B, 0}, 0x011B},
      {"Enter", {0x0D, 0x1C, 0x0D, 0}, 0x1C0D},
      {"keypad Enter", {0x0D, 0x1C, 0x0D, kEnhanced}, 0x1C0D},
      {"Ctrl+M types CR", {0x4D, 0x32, 0x0D, kLeftCtrl}, 0x320D},
      {"Ctrl+[ types Esc", {0xDB, 0x1A, 0x1B, kRightCtrl}, 0x1A1B},
      // Keys the BIOS gives other codes, some of which the poll swallows.
      {"Ctrl+Up", {0x26, 0x48, 0, kLeftCtrl}, 0x8D00},
      {"Ctrl+Down", {0x28, 0x50, 0, kRightCtrl}, 0x9100},
      {"Alt+Down", {0x28, 0x50, 0, kLeftAlt}, 0xA000},
      {"keypad centre", {0x0C, 0x4C, 0, 0}, 0x4C00},
      {"Alt+keypad centre", {0x0C, 0x4C, 0, kLeftAlt}, std::nullopt},
      {"Home", {0x24, 0x47, 0, kEnhanced}, 0x4700},
      {"Delete", {0x2E, 0x53, 0, kEnhanced}, 0x5300},
      {"F1", {0x70, 0x3B, 0, 0}, 0x3B00},
      {"Shift+F1", {0x70, 0x3B, 0, kShift}, 0x5400},
      {"F10", {0x79, 0x44, 0, 0}, 0x4400},
      {"Alt+F10", {0x79, 0x44, 0, kLeftAlt}, 0x7100},
      {"F12", {0x7B, 0x58, 0, 0}, 0x8600},
      {"Ctrl+F12", {0x7B, 0x58, 0, kLeftCtrl}, 0x8A00},
      // Typed characters, in code page 437.
      {"a", {0x41, 0x1E, u'a', 0}, 0x1E61},
      {"keypad 2 with Num Lock", {0x62, 0x50, u'2', kNumLock}, 0x5032},
      {"e acute, no key code", {0, 0, u'\u00e9', 0}, 0x0082},
      {"euro sign", {0, 0, u'\u20ac', 0}, 0x003F},
      {"AltGr+Q types @", {0x51, 0x10, u'@', kRightAlt | kLeftCtrl}, 0x1040},
      // Alt with a letter or a digit: the scan code alone.
      {"Alt+P", {0x50, 0x19, u'p', kLeftAlt}, 0x1900},
      {"Alt+1", {0x31, 0x02, u'1', kLeftAlt}, 0x7800},
      {"Alt+0", {0x30, 0x0B, u'0', kRightAlt}, 0x8100},
      // Keys that put nothing into the buffer.
      {"Shift", {0x10, 0x2A, 0, kShift}, std::nullopt},
      {"Ctrl", {0x11, 0x1D, 0, kLeftCtrl}, std::nullopt},
      {"Caps Lock", {0x14, 0x3A, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pc_key(c.key), c.pc) << c.what;
}

}  // namespace
}  // namespace kt
