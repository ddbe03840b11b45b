/*
 * Feeds the menu's bar loop. When no option is asked for, it hands the wait to get_key. Otherwise
 * each pass looks at keys first, then mouse events, then the time-out. Any key or mouse event
 * disarms the time-out for the rest of the pick, even one that moves nothing. Mouse watching is
 * switched on in the constructor and off in the destructor, so mouse events are taken only while
 * an object lives.
 */
#include "menu/menu_input.hpp"

#include "common/ascii.hpp"
#include "machine/pc_keys.hpp"
#include "menu/get_key.hpp"

namespace kt {
namespace {

constexpr uint8_t kHome = pc_keys::kHome.plain;
constexpr uint8_t kPgUp = pc_keys::kPageUp.plain;
constexpr uint8_t kEnd = pc_keys::kEnd.plain;
constexpr uint8_t kPgDn = pc_keys::kPageDown.plain;

// Letters jump: A to Z in either case, and the code page's own letters as they are.
bool is_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || c >= 0x80; }

}  // namespace

MenuInput::MenuInput(Console& console, const MenuOptions& options, const MenuLayout& layout)
    : console_(console), options_(options), layout_(layout), timeout_armed_(options.timeout_seconds > 0) {
  Machine& m = console_.runtime().machine();
  if (options_.mouse) m.watch_mouse(true);
  if (timeout_armed_) {
    // The time-out counts from construction, that is, from when the menu starts waiting.
    start_ticks_ = m.ticks();
    timeout_ticks_ = ticks_in_seconds(static_cast<uint32_t>(options_.timeout_seconds));
  }
}

MenuInput::~MenuInput() {
  if (options_.mouse) console_.runtime().machine().watch_mouse(false);
}

Int MenuInput::first_line() const {
  const Int line = options_.default_line;
  return line >= 1 && line <= layout_.count ? line : 1;
}

Text MenuInput::next(Int& target) {
  if (!extended()) return get_key(console_);
  Runtime& rt = console_.runtime();
  Machine& m = rt.machine();
  for (;;) {
    const Text key = console_.poll_key();
    if (!key.empty()) {
      timeout_armed_ = false;
      if (const char* name = key_name(key)) return Text(rt, name);
      // A jump returns the empty text, and the bar loop moves the bar to `target` without picking.
      if (options_.keys && jump(key, target)) return Text();
      continue;
    }
    MouseEvent event;
    if (options_.mouse && m.take_mouse_event(event)) {
      timeout_armed_ = false;
      if (const char* name = mouse_action(event, target)) return Text(rt, name);
      continue;
    }
    if (!timeout_armed_) {
      m.idle(kIdleForever);
    } else if (m.ticks() - start_ticks_ >= timeout_ticks_) {
      return Text(rt, "CR");
    } else {
      // Waits no later than the deadline, so the next pass sees the time-out expire.
      m.idle_until_ticks(start_ticks_ + timeout_ticks_);
    }
  }
}

bool MenuInput::jump(const Text& key, Int& target) const {
  const Int count = layout_.count;
  if (count < 1) return false;
  if (key[0] == 0) {
    const uint8_t scan = key[key.length() - 1];
    if (scan == kHome || scan == kPgUp) target = 1;
    else if (scan == kEnd || scan == kPgDn) target = count;
    else return false;
    return true;
  }
  const uint8_t c = ascii_upper(key[0]);
  if (c >= '1' && c <= '8') {
    // A digit above the line count is ignored: '5' in a three-line menu moves nothing.
    if (c - '0' > count) return false;
    target = static_cast<Int>(c - '0');
    return true;
  }
  if (!is_letter(c)) return false;
  const Int line = line_starting_with(c, target);
  if (line == 0) return false;
  target = line;
  return true;
}

// The first line after `after`, wrapping, whose word begins with `letter`
// (a selection is its word with a blank on either side); 0 when none does.
Int MenuInput::line_starting_with(uint8_t letter, Int after) const {
  const Int count = layout_.count;
  for (Int step = 1; step <= count; ++step) {
    const Int line = static_cast<Int>((after - 1 + step) % count + 1);
    const Text& selection = layout_.selections[line];
    // Index 1 skips the blank that korvel puts before each word.
    if (selection.length() > 1 && ascii_upper(selection[1]) == letter) return line;
  }
  return 0;
}

const char* MenuInput::mouse_action(const MouseEvent& event, Int& target) const {
  switch (event.kind) {
    case MouseEvent::Kind::kWheelUp: return "UP";
    case MouseEvent::Kind::kWheelDown: return "DOWN";
    case MouseEvent::Kind::kOtherRelease: return nullptr;
    case MouseEvent::Kind::kLeftRelease: break;
  }
  const Int line = static_cast<Int>(event.row + 1 - layout_.base_row);
  const Int column = static_cast<Int>(event.column + 1);
  // The range includes column + width, the blank column that closes the interior.
  const bool on_selection = line >= 1 && line <= layout_.count && column >= layout_.column &&
                            column <= layout_.column + layout_.width;
  if (!on_selection) return nullptr;
  target = line;
  return "CR";
}

}  // namespace kt
