// What the selection loop reads. Without options it is GETKEY itself: the
// next of the six key names. With the options of KORVEL_OPTIONS it also
// moves the bar by jumps (KEYS), takes clicks and the wheel (MOUSE) and ends
// the wait after a time without keys (TIMEOUT), so that the loop itself
// stays as it is.
#pragma once

#include "common/console.hpp"
#include "menu/menu_options.hpp"

namespace kt {

// Where the menu's selections stand on the screen, 1-based.
struct MenuLayout {
  const Text* selections;  // 1..count, padded to `width`
  Int count;
  Int column;    // of every selection's first character
  Int base_row;  // the top border; selection i is on row base_row + i
  Int width;
};

class MenuInput {
 public:
  // Watches the mouse while it lives, when asked to; the time-out starts now.
  MenuInput(Console& console, const MenuOptions& options, const MenuLayout& layout);
  ~MenuInput();
  MenuInput(const MenuInput&) = delete;
  MenuInput& operator=(const MenuInput&) = delete;

  // The line the bar starts on: DEFAULT's when the menu has it, else 1.
  Int first_line() const;
  // The next key name ("UP", "DOWN", "LEFT", "RIGHT", "CR" or "ESC"), with
  // `target` coming in as the bar's line and going out as the line the bar
  // must stand on first; the empty text when only the bar moves. A click on
  // a selection is that line and "CR"; the time-out is "CR" on the bar's line.
  Text next(Int& target);

 private:
  bool extended() const { return options_.keys || options_.mouse || options_.timeout_seconds > 0; }
  // A key of KEYS: true with `target` set when it moves the bar.
  bool jump(const Text& key, Int& target) const;
  Int line_starting_with(uint8_t letter, Int after) const;
  // "UP", "DOWN" or "CR" (with `target` set) for a mouse event; nullptr when
  // the event is swallowed.
  const char* mouse_action(const MouseEvent& event, Int& target) const;

  Console& console_;
  const MenuOptions options_;
  const MenuLayout layout_;
  bool timeout_armed_;
  uint32_t start_ticks_ = 0;
  uint32_t timeout_ticks_ = 0;
};

}  // namespace kt
