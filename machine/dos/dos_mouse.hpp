// The mouse through its driver (INT 33h), for a menu that takes clicks.
// While watched the driver is reset and shows its pointer; it reports the
// buttons let go and, when it has a wheel, the wheel's steps. The driver's
// text pointer is a cell it changed and keeps a copy of: drawn over, the
// copy would later come back over what the program wrote, so the pointer is
// hidden before the program reaches the screen and shown again when the
// menu next looks at the mouse. Without a driver nothing happens.
#pragma once

#include "machine/machine.hpp"

namespace kt::dos {

class Mouse {
 public:
  void watch(bool watching);
  bool take_event(MouseEvent& event);
  // Before the program reads or writes the screen.
  void hide_pointer() {
    if (shown_) set_pointer(false);
  }

 private:
  void set_pointer(bool shown);
  bool take_wheel_step(MouseEvent& event);

  bool watched_ = false;
  bool shown_ = false;
  bool wheel_ = false;
  int8_t wheel_steps_ = 0;  // down when positive, up when negative
};

}  // namespace kt::dos
