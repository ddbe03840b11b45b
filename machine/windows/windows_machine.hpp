// The PC of the programs on the Windows console: the text adapter on the
// console's own cells, keys from the console's input events, the command
// line, environment, clock and interpreter from Windows. Every way out (the
// end, the end of input, a fatal error, Ctrl-C, Ctrl-Break, the console
// closing, a crash) hands the console back with the input mode and cursor it
// had: mouse input and QuickEdit too, after a menu that watched the mouse.
// One per process: it owns the process's console control handler.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "machine/hosted/hosted_machine.hpp"
#include "machine/hosted/output_text.hpp"
#include "machine/machine.hpp"
#include "machine/windows/console_adapter.hpp"
#include "machine/windows/console_keyboard.hpp"

namespace kt {

class WindowsMachine final : public HostedMachine {
 public:
  WindowsMachine();
  WindowsMachine(const WindowsMachine&) = delete;
  WindowsMachine& operator=(const WindowsMachine&) = delete;
  ~WindowsMachine();

  uint16_t dos_version() override { return kHostedDosVersion; }
  int environment(const char* prefix, char* out, int capacity) override;
  TimeOfDay time_of_day() override;
  bool key_ready() override;
  uint32_t key_presses() override;
  void watch_mouse(bool watching) override;
  bool take_mouse_event(MouseEvent& event) override;
  bool stdin_is_console() override { return stdin_console_; }
  bool stdout_is_console() override { return stdout_console_; }
  bool read_stdin(uint8_t& byte) override;
  void write_stdout(const uint8_t* bytes, int count) override;
  void direct_console_out(uint8_t ch) override;
  uint16_t peek16(uint16_t segment, uint16_t offset) override;
  void poke16(uint16_t segment, uint16_t offset, uint16_t value) override;
  void poke8(uint16_t segment, uint16_t offset, uint8_t value) override;
  uint8_t in_port(uint16_t port) override { return adapter_.in_port(port); }
  void interrupts(bool) override {}
  void wait_retraces(uint32_t count) override;
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) override;
  CursorPos cursor() override;
  void set_cursor(CursorPos pos) override;
  uint16_t cursor_shape() override { return adapter_.cursor_shape(); }
  void set_cursor_shape(uint16_t shape) override { adapter_.set_cursor_shape(shape); }
  int run_program(const char* program, const uint8_t* tail, int length) override;
  [[noreturn]] void exit(uint8_t status) override;
  void idle(uint32_t max_ms) override;
  void screen_will_be_restored() override { adapter_.restore_will_follow(); }

 private:
  uint16_t take_ready_key() override;
  // Runs on a thread of its own when Ctrl-C, Ctrl-Break or a close arrives.
  static BOOL WINAPI on_console_event(DWORD event);
  static LONG WINAPI on_crash(EXCEPTION_POINTERS* exception);
  // The console as the user had it: input mode, the keys not taken, cursor
  // shape and visibility.
  void hand_back();
  void flush();

  ConsoleAdapter adapter_;
  ConsoleKeyboard keyboard_;
  OutputText stdout_text_;
  HANDLE stdin_;
  HANDLE stdout_;
  bool stdin_console_;
  bool stdout_console_;
  // Held by whatever changes the console's state; the control handler takes
  // it for good before it hands the console back and ends the process.
  SRWLOCK console_lock_ = SRWLOCK_INIT;
  LPTOP_LEVEL_EXCEPTION_FILTER previous_crash_filter_ = nullptr;
  std::atomic<bool> child_running_{false};
};

}  // namespace kt
