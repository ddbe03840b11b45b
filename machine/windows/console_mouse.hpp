// The mouse on the Windows console: its input events (MOUSE_EVENT_RECORD)
// turned into what a menu takes from a mouse, a button let go and the
// wheel's steps. Kept free of <windows.h>, so it is tested on any host.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/machine.hpp"

namespace kt {

// The fields of MOUSE_EVENT_RECORD.
struct ConsoleMouseRecord {
  int16_t column;    // dwMousePosition: a cell of the screen buffer
  int16_t row;
  uint32_t buttons;  // dwButtonState: the buttons down; the wheel's turn in the high word
  uint32_t flags;    // dwEventFlags
};

// dwButtonState and dwEventFlags bits.
namespace console_mouse {
inline constexpr uint32_t kLeftButton = 0x0001;
inline constexpr uint32_t kButtons = 0x001F;  // the left, right and three more
inline constexpr uint32_t kWheeled = 0x0004;
inline constexpr uint32_t kHorizontalWheel = 0x0008;
inline constexpr int kWheelStep = 120;  // WHEEL_DELTA: the turn of one notch
}  // namespace console_mouse

// What a record did: a button let go at a cell of the screen buffer, or the
// wheel turned `steps` whole steps (kWheelUp: away from the user).
struct MouseAction {
  MouseEvent::Kind kind;
  int steps;  // 1 for a button let go
  int16_t column;
  int16_t row;
};

class ConsoleMouse {
 public:
  // The buttons and the wheel are followed from record to record: a button
  // is let go when a record no longer shows it down, and a wheel that turns
  // in parts of a step (a fine wheel, a touchpad) makes a step once the parts
  // add up to one.
  std::optional<MouseAction> action(const ConsoleMouseRecord& record);
  // No button down and no part of a step: a mouse newly watched.
  void reset() { *this = ConsoleMouse(); }

 private:
  uint32_t buttons_down_ = 0;
  int wheel_turn_ = 0;  // what is not yet a whole step, in WHEEL_DELTA's units
};

}  // namespace kt
