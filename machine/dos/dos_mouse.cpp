#include "machine/dos/dos_mouse.hpp"

#include "machine/dos/real_mode.hpp"

namespace kt::dos {
namespace {

constexpr uint8_t kIret = 0xCF;
constexpr uint16_t kInstalled = 0xFFFF;  // the reset's answer from a driver
constexpr uint16_t kWheelApi = 0x574D;   // 'WM': the driver knows the wheel functions
constexpr uint16_t kHasWheel = 0x0001;
constexpr uint16_t kButtons = 3;         // left, right, middle
constexpr int kCellShift = 3;            // text cells are 8 x 8 of the driver's points

// Where no driver was ever loaded the vector is often 0000:0000, which a call
// would jump into, or an IRET.
bool driver_loaded() {
  const uint32_t vector = interrupt_vector(kMouseVector);
  return vector != 0 && far_peek8(static_cast<uint16_t>(vector >> 16), static_cast<uint16_t>(vector)) != kIret;
}

}  // namespace

void Mouse::watch(bool watching) {
  if (!watching) {
    hide_pointer();
    watched_ = false;
    return;
  }
  if (watched_ || !driver_loaded()) return;
  if (mouse_call(0x0000).ax != kInstalled) return;  // reset: pointer hidden, counts cleared
  const MouseRegisters wheel = mouse_call(0x0011);
  wheel_ = wheel.ax == kWheelApi && (wheel.cx & kHasWheel);
  watched_ = true;
  set_pointer(true);
}

void Mouse::set_pointer(bool shown) {
  mouse_call(shown ? 0x0001 : 0x0002);
  shown_ = shown;
}

bool Mouse::take_event(MouseEvent& event) {
  if (!watched_) return false;
  if (!shown_) set_pointer(true);
  if (take_wheel_step(event)) return true;
  for (uint16_t button = 0; button < kButtons; ++button) {
    const MouseRegisters r = mouse_call(0x0006, button);  // releases since the last call, the last at CX, DX
    if (r.bx == 0) continue;
    event.kind = button == 0 ? MouseEvent::Kind::kLeftRelease : MouseEvent::Kind::kOtherRelease;
    event.row = static_cast<uint8_t>(r.dx >> kCellShift);
    event.column = static_cast<uint8_t>(r.cx >> kCellShift);
    return true;
  }
  return false;
}

// One step of what the wheel turned since the driver was last asked (the
// wheel's count, signed, in BH of function 0003h).
bool Mouse::take_wheel_step(MouseEvent& event) {
  if (!wheel_) return false;
  if (wheel_steps_ == 0) wheel_steps_ = static_cast<int8_t>(mouse_call(0x0003).bx >> 8);
  if (wheel_steps_ == 0) return false;
  const bool down = wheel_steps_ > 0;
  wheel_steps_ += down ? -1 : 1;
  event = MouseEvent{down ? MouseEvent::Kind::kWheelDown : MouseEvent::Kind::kWheelUp, 0, 0};
  return true;
}

}  // namespace kt::dos
