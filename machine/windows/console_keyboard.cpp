#include "machine/windows/console_keyboard.hpp"

#include <algorithm>

#include "machine/machine.hpp"
#include "machine/windows/pc_key.hpp"

namespace kt {
namespace {

// Console input modes (wincon.h); the last is missing from older headers.
constexpr DWORD kProcessedInput = 0x0001, kLineInput = 0x0002, kEchoInput = 0x0004;
constexpr DWORD kWindowInput = 0x0008, kMouseInput = 0x0010, kVirtualTerminalInput = 0x0200;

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
  DWORD unwanted = kLineInput | kEchoInput | kWindowInput | kMouseInput | kVirtualTerminalInput;
  SetConsoleMode(input_, (saved_mode_ & ~unwanted) | kProcessedInput);
}

void ConsoleKeyboard::hand_back() {
  if (!present()) return;
  look();  // what came since keeps its place after the held keys
  if (!held_.empty()) {
    DWORD written = 0;
    WriteConsoleInputW(input_, held_.data(), static_cast<DWORD>(held_.size()), &written);
    held_.clear();
  }
  if (mode_saved_) SetConsoleMode(input_, saved_mode_);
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
    if (can_matter(event)) held_.push_back(event);
  }
  return presses_ != presses_before || held_.size() != held_before;
}

int ConsoleKeyboard::first_key() const {
  for (size_t i = 0; i < held_.size(); ++i) {
    if (pc_key_of(held_[i])) return static_cast<int>(i);
  }
  return -1;
}

bool ConsoleKeyboard::key_ready() {
  look();
  return first_key() >= 0;
}

uint16_t ConsoleKeyboard::take_key() {
  look();
  const int at = first_key();
  if (at < 0) return 0;
  const uint16_t key = pc_key_of(held_[static_cast<size_t>(at)]).value_or(0);
  held_.erase(held_.begin() + at);
  return key;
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
