#include "machine/windows/console_keyboard.hpp"

#include <algorithm>

#include "machine/machine.hpp"
#include "machine/windows/pc_key.hpp"

namespace kt {
namespace {

// Console input modes (wincon.h); the last is missing from older headers.
constexpr DWORD kProcessedInput = 0x0001, kLineInput = 0x0002, kEchoInput = 0x0004;
constexpr DWORD kWindowInput = 0x0008, kMouseInput = 0x0010, kQuickEdit = 0x0040, kExtendedFlags = 0x0080;
constexpr DWORD kVirtualTerminalInput = 0x0200;

bool is_press(const INPUT_RECORD& event) { return event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown; }

std::optional<uint16_t> pc_key_of(const INPUT_RECORD& event) {
  if (!is_press(event)) return std::nullopt;
  const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
  return pc_key(ConsoleKey{key.wVirtualKeyCode, key.wVirtualScanCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                           key.dwControlKeyState});
}

// What a program reading the console next can use: key presses that are a
// PC key or type a character, and the release of Alt that ends a character
// typed on the keypad. Everything else is dropped.
bool can_matter(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT) return false;
  const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
  if (!key.bKeyDown) return key.wVirtualKeyCode == VK_MENU && key.uChar.UnicodeChar != 0;
  return key.uChar.UnicodeChar != 0 || pc_key_of(event).has_value();
}

ConsoleMouseRecord mouse_record_of(const MOUSE_EVENT_RECORD& mouse) {
  return ConsoleMouseRecord{mouse.dwMousePosition.X, mouse.dwMousePosition.Y, mouse.dwButtonState, mouse.dwEventFlags};
}

}  // namespace

ConsoleKeyboard::ConsoleKeyboard()
    : input_(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr)) {}

ConsoleKeyboard::~ConsoleKeyboard() {
  if (present()) CloseHandle(input_);
}

void ConsoleKeyboard::take_over() {
  if (!present()) return;
  if (!mode_saved_ && !GetConsoleMode(input_, &saved_mode_)) return;
  mode_saved_ = true;
  set_run_mode();
}

// The console takes QuickEdit and insert mode from a mode only along with
// ENABLE_EXTENDED_FLAGS, and shows them only while that flag is shown. So
// QuickEdit is turned off only where the saved mode shows the flag: there
// the saved mode puts it back as it was.
void ConsoleKeyboard::set_run_mode() {
  const DWORD unwanted = kLineInput | kEchoInput | kWindowInput | kMouseInput | kVirtualTerminalInput;
  DWORD mode = (saved_mode_ & ~unwanted) | kProcessedInput;
  if (mouse_watched_) {
    mode |= kMouseInput;
    if (mode & kExtendedFlags) mode &= ~kQuickEdit;
  }
  SetConsoleMode(input_, mode);
}

void ConsoleKeyboard::hand_back() {
  if (!present()) return;
  look();  // what came since keeps its place after the held keys
  std::vector<INPUT_RECORD> keys;
  for (const Held& held : held_) {
    if (const INPUT_RECORD* event = std::get_if<INPUT_RECORD>(&held)) keys.push_back(*event);
  }
  held_.clear();
  if (!keys.empty()) {
    DWORD written = 0;
    WriteConsoleInputW(input_, keys.data(), static_cast<DWORD>(keys.size()), &written);
  }
  if (mode_saved_) SetConsoleMode(input_, saved_mode_);
}

void ConsoleKeyboard::watch_mouse(bool watching) {
  if (!present() || !mode_saved_) return;
  if (watching) {
    look();  // what came before is not the mouse's
    mouse_.reset();
  } else {
    std::erase_if(held_, [](const Held& held) { return std::holds_alternative<MouseAction>(held); });
  }
  mouse_watched_ = watching;
  set_run_mode();
}

bool ConsoleKeyboard::look() {
  DWORD count = 0;
  if (!present() || !GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return false;
  std::vector<INPUT_RECORD> events(count);
  DWORD got = 0;
  if (!ReadConsoleInputW(input_, events.data(), count, &got)) return false;
  events.resize(got);
  const uint32_t presses_before = presses_;
  const size_t held_before = held_.size();
  for (const INPUT_RECORD& event : events) {
    if (counting_ && is_press(event)) ++presses_;
    if (can_matter(event)) {
      held_.push_back(event);
    } else if (mouse_watched_ && event.EventType == MOUSE_EVENT) {
      if (std::optional<MouseAction> action = mouse_.action(mouse_record_of(event.Event.MouseEvent))) {
        held_.push_back(*action);
      }
    }
  }
  return presses_ != presses_before || held_.size() != held_before;
}

int ConsoleKeyboard::first_wanted() const {
  for (size_t i = 0; i < held_.size(); ++i) {
    const INPUT_RECORD* event = std::get_if<INPUT_RECORD>(&held_[i]);
    if (event == nullptr || pc_key_of(*event)) return static_cast<int>(i);
  }
  return -1;
}

std::optional<uint16_t> ConsoleKeyboard::key_in_turn() const {
  const int at = first_wanted();
  if (at < 0) return std::nullopt;
  const INPUT_RECORD* event = std::get_if<INPUT_RECORD>(&held_[static_cast<size_t>(at)]);
  return event != nullptr ? pc_key_of(*event) : std::nullopt;
}

bool ConsoleKeyboard::key_ready() {
  look();
  return key_in_turn().has_value();
}

uint16_t ConsoleKeyboard::take_key() {
  look();
  const std::optional<uint16_t> key = key_in_turn();
  if (!key) return 0;
  held_.erase(held_.begin() + first_wanted());
  return *key;
}

std::optional<MouseAction> ConsoleKeyboard::take_mouse() {
  look();
  const int at = first_wanted();
  if (at < 0) return std::nullopt;
  MouseAction* action = std::get_if<MouseAction>(&held_[static_cast<size_t>(at)]);
  if (action == nullptr) return std::nullopt;
  MouseAction step = *action;
  step.steps = 1;
  if (--action->steps == 0) held_.erase(held_.begin() + at);
  return step;
}

uint32_t ConsoleKeyboard::key_presses() {
  look();
  return presses_;
}

void ConsoleKeyboard::wait(uint32_t max_ms) {
  const DWORD timeout = max_ms == kIdleForever ? INFINITE : max_ms;
  if (present()) WaitForSingleObject(input_, timeout);
  else Sleep(timeout);
}

void ConsoleKeyboard::rebase() {
  counting_ = false;
  look();
  counting_ = true;
}

}  // namespace kt
