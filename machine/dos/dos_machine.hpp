// The real PC under MS-DOS: DOS services through INT 21h, the BIOS keyboard
// and video services, the BIOS data area, video memory and the display's
// status port, all for real.
#pragma once

#include "machine/dos/dos_mouse.hpp"
#include "machine/machine.hpp"

namespace kt {

class DosMachine : public Machine {
 public:
  // Reads the DOS version, decides once whether the standard handles are the
  // console, and turns DOS break checking off for the run.
  DosMachine();
  DosMachine(const DosMachine&) = delete;
  DosMachine& operator=(const DosMachine&) = delete;

  uint16_t dos_version() override { return version_; }
  int command_tail(uint8_t* out, int capacity) override;
  int environment(const char* prefix, char* out, int capacity) override;
  TimeOfDay time_of_day() override;
  uint32_t ticks() override;
  bool key_ready() override;
  uint16_t take_key() override;
  uint32_t key_presses() override;
  void watch_key_presses(bool watching) override;
  bool stdin_is_console() override { return stdin_console_; }
  bool stdout_is_console() override { return stdout_console_; }
  bool read_stdin(uint8_t& byte) override;
  void write_stdout(const uint8_t* bytes, int count) override;
  void direct_console_out(uint8_t ch) override;
  uint16_t peek16(uint16_t segment, uint16_t offset) override;
  void poke16(uint16_t segment, uint16_t offset, uint16_t value) override;
  void poke8(uint16_t segment, uint16_t offset, uint8_t value) override;
  uint8_t in_port(uint16_t port) override;
  void interrupts(bool enabled) override;
  void wait_retraces(uint32_t count) override;
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) override;
  CursorPos cursor() override;
  void set_cursor(CursorPos pos) override;
  uint16_t cursor_shape() override;
  void set_cursor_shape(uint16_t shape) override;
  int run_program(const char* program, const uint8_t* tail, int length) override;
  [[noreturn]] void exit(uint8_t status) override;
  void idle(uint32_t) override {}  // nothing else runs: polling again costs nothing
  void idle_until_ticks(uint32_t) override {}
  CodePlace call_place(uintptr_t return_address) override;

 private:
  bool enhanced_keyboard() const;
  // The mouse's pointer off the screen before the program reaches it.
  void before_memory_access(uint16_t segment);
  void hook_keyboard();
  void unhook_keyboard();

  uint16_t version_;
  bool stdin_console_;
  bool stdout_console_;
  uint8_t saved_break_ = 0;
  // The tick count across midnight: the BIOS count restarts at 0 each day.
  uint32_t last_ticks_ = 0;
  uint32_t day_ticks_ = 0;
  // Key presses: the keyboard's make codes, counted by a hook on its
  // interrupt while they are watched (a pause, which calls nothing that
  // could end the program meanwhile), and one for each look that finds the
  // BIOS buffer's tail moved (keys that programs store have no make code).
  uint16_t last_buffer_tail_;
  uint32_t stored_keys_ = 0;
  bool keyboard_hooked_ = false;

 protected:
  // Hidden before any access to the screen; only a watching machine shows it.
  dos::Mouse mouse_;
};

// korvel's machine: the dos machine that watches the mouse when asked. The
// mouse's code stays out of programs that never ask.
class DosMachineWithMouse final : public DosMachine {
 public:
  void watch_mouse(bool watching) override { mouse_.watch(watching); }
  bool take_mouse_event(MouseEvent& event) override { return mouse_.take_event(event); }
};

}  // namespace kt
