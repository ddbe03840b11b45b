#include "machine/windows/console_keyboard.hpp"

#include <algorithm>
#include <cstddef>

#include "machine/machine.hpp"
#include "machine/windows/pc_key.hpp"

namespace kt {
namespace {

// Console input modes (wincon.h); the last is missing from older headers.
constexpr DWORD kProcessedInput = 0x0001, kLineInput = 0x0002, kEchoInput = 0x0004;
constexpr DWORD kWindowInput = 0x0008, kMouseInput = 0x0010, kVirtualTerminalInput = 0x0200;

// While unread events keep the buffer signalled, waiting on it ends at once:
// the buffer is looked at this often instead.
constexpr DWORD kUnreadCheckMs = 40;
// Keys taken whose releases are still due; older ones are forgotten.
constexpr size_t kMaxAwaitingRelease = 16;

bool is_press(const INPUT_RECORD& event) { return event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown; }

std::optional<uint16_t> pc_key_of(const INPUT_RECORD& event) {
  if (!is_press(event)) return std::nullopt;
  const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
  return pc_key(ConsoleKey{key.wVirtualKeyCode, key.wVirtualScanCode, static_cast<char16_t>(key.uChar.UnicodeChar),
                           key.dwControlKeyState});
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
  if (mode_saved_) SetConsoleMode(input_, saved_mode_);
}

bool ConsoleKeyboard::disposable(const INPUT_RECORD& event) {
  if (event.EventType == FOCUS_EVENT || event.EventType == MENU_EVENT) return true;
  if (event.EventType != KEY_EVENT || event.Event.KeyEvent.bKeyDown) return false;
  auto it = std::find(awaiting_release_.begin(), awaiting_release_.end(), event.Event.KeyEvent.wVirtualKeyCode);
  if (it == awaiting_release_.end()) return false;
  awaiting_release_.erase(it);
  return true;
}

void ConsoleKeyboard::look() {
  if (!present()) return;
  DWORD count = 0;
  GetNumberOfConsoleInputEvents(input_, &count);
  events_.resize(count);
  DWORD got = 0;
  if (count > 0 && !PeekConsoleInputW(input_, events_.data(), count, &got)) got = 0;
  events_.resize(got);

  size_t drop = 0;
  while (drop < events_.size() && disposable(events_[drop])) ++drop;
  if (drop > 0) {
    std::vector<INPUT_RECORD> dropped(drop);
    DWORD read = 0;
    ReadConsoleInputW(input_, dropped.data(), static_cast<DWORD>(drop), &read);
    events_.erase(events_.begin(), events_.begin() + static_cast<ptrdiff_t>(read));
  }

  size_t downs = static_cast<size_t>(std::count_if(events_.begin(), events_.end(), is_press));
  if (downs > downs_queued_) presses_ += static_cast<uint32_t>(downs - downs_queued_);
  downs_queued_ = downs;
}

int ConsoleKeyboard::first_key() const {
  for (size_t i = 0; i < events_.size(); ++i) {
    if (pc_key_of(events_[i])) return static_cast<int>(i);
  }
  return -1;
}

bool ConsoleKeyboard::key_ready() {
  look();
  return first_key() >= 0;
}

uint16_t ConsoleKeyboard::take_key() {
  look();
  int at = first_key();
  if (at < 0) return 0;
  std::vector<INPUT_RECORD> taken(static_cast<size_t>(at) + 1);
  DWORD read = 0;
  ReadConsoleInputW(input_, taken.data(), static_cast<DWORD>(taken.size()), &read);
  events_.erase(events_.begin(), events_.begin() + static_cast<ptrdiff_t>(read));
  for (DWORD i = 0; i < read; ++i) {
    if (!is_press(taken[i])) continue;
    --downs_queued_;
    if (awaiting_release_.size() == kMaxAwaitingRelease) awaiting_release_.erase(awaiting_release_.begin());
    awaiting_release_.push_back(taken[i].Event.KeyEvent.wVirtualKeyCode);
  }
  return pc_key_of(taken[static_cast<size_t>(at)]).value_or(0);
}

uint32_t ConsoleKeyboard::key_presses() {
  look();
  return presses_;
}

void ConsoleKeyboard::wait(uint32_t max_ms) {
  const DWORD timeout = max_ms == kIdleForever ? INFINITE : max_ms;
  if (!present()) {
    Sleep(timeout);
    return;
  }
  const size_t seen = events_.size();
  look();
  if (events_.size() != seen) return;  // something came since the caller looked
  if (events_.empty()) {
    WaitForSingleObject(input_, timeout);
    return;
  }
  Sleep(std::min(timeout, kUnreadCheckMs));
}

void ConsoleKeyboard::rebase() {
  awaiting_release_.clear();
  downs_queued_ = SIZE_MAX;  // what is in the buffer now is not new
  look();
}

}  // namespace kt
