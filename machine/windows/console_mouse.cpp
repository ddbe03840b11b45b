/*
 * Turns each console mouse record into at most one MouseAction. Wheel turns add up in wheel_turn_
 * until they make whole steps, and the buttons are compared with the previous record's, so an
 * action comes only when a button is let go.
 */
#include "machine/windows/console_mouse.hpp"

namespace kt {

using namespace console_mouse;

std::optional<MouseAction> ConsoleMouse::action(const ConsoleMouseRecord& record) {
  if (record.flags & kHorizontalWheel) return std::nullopt;
  if (record.flags & kWheeled) {
    // E.g. parts of 40, 40, 40 give one step up at the third record; a turn of -240 gives two
    // steps down.
    wheel_turn_ += static_cast<int16_t>(record.buttons >> 16);
    const int steps = wheel_turn_ / kWheelStep;
    if (steps == 0) return std::nullopt;
    wheel_turn_ -= steps * kWheelStep;
    const MouseEvent::Kind kind = steps > 0 ? MouseEvent::Kind::kWheelUp : MouseEvent::Kind::kWheelDown;
    return MouseAction{kind, steps > 0 ? steps : -steps, record.column, record.row};
  }
  const uint32_t down = record.buttons & kButtons;
  const uint32_t let_go = buttons_down_ & ~down;
  buttons_down_ = down;
  if (let_go == 0) return std::nullopt;
  const MouseEvent::Kind kind = let_go & kLeftButton ? MouseEvent::Kind::kLeftRelease : MouseEvent::Kind::kOtherRelease;
  return MouseAction{kind, 1, record.column, record.row};
}

}  // namespace kt
