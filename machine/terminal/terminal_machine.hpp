// The PC of the programs on a POSIX terminal: an emulated colour adapter shown
// by the presenter, keys decoded from the terminal's bytes, the clock, the
// environment and the shell from POSIX. Every way out (the end, the end of
// input, a fatal error, a terminating signal, a crash) hands the terminal back
// as it was found. The terminal is shared with the shell's other jobs: how
// the program holds it is the hold's one state (terminal_hold.hpp). One per
// process: it owns the process's signal handlers.
#pragma once

#include <cstdint>

#include "machine/emulated/pc.hpp"
#include "machine/hosted/hosted_machine.hpp"
#include "machine/hosted/output_text.hpp"
#include "machine/machine.hpp"
#include "machine/terminal/background_lines.hpp"
#include "machine/terminal/key_decoder.hpp"
#include "machine/terminal/presenter.hpp"
#include "machine/terminal/screen_report.hpp"
#include "machine/terminal/signals.hpp"
#include "machine/terminal/terminal_hold.hpp"
#include "machine/terminal/terminal_input.hpp"
#include "machine/terminal/tty.hpp"

namespace kt {

class TerminalMachine final : public HostedMachine {
 public:
  TerminalMachine(int argc, const char* const* argv);
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;
  ~TerminalMachine();

  uint16_t dos_version() override { return kHostedDosVersion; }
  int environment(const char* prefix, char* out, int capacity) override;
  TimeOfDay time_of_day() override;
  uint32_t ticks() override;
  bool key_ready() override;
  uint32_t key_presses() override;
  void watch_mouse(bool watching) override;
  bool take_mouse_event(MouseEvent& event) override;
  bool stdin_is_console() override { return stdin_console_; }
  bool stdout_is_console() override { return stdout_console_; }
  bool read_stdin(uint8_t& byte) override;
  void write_stdout(const uint8_t* bytes, int count) override;
  void direct_console_out(uint8_t ch) override;
  uint16_t peek16(uint16_t segment, uint16_t offset) override { return pc_.peek16(segment, offset); }
  void poke16(uint16_t segment, uint16_t offset, uint16_t value) override { pc_.poke16(segment, offset, value); }
  void poke8(uint16_t segment, uint16_t offset, uint8_t value) override { pc_.poke8(segment, offset, value); }
  uint8_t in_port(uint16_t port) override { return pc_.in_port(port); }
  void interrupts(bool) override {}
  void wait_retraces(uint32_t count) override;
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) override;
  CursorPos cursor() override;
  void set_cursor(CursorPos pos) override;
  uint16_t cursor_shape() override { return pc_.cursor_shape(); }
  void set_cursor_shape(uint16_t shape) override { pc_.set_cursor_shape(shape); }
  int run_program(const char* program, const uint8_t* tail, int length) override;
  [[noreturn]] void exit(uint8_t status) override;
  void idle(uint32_t max_ms) override;
  void screen_will_be_restored() override;

 private:
  // The locale's character set, worked out once, reads the arguments and
  // tells what the terminal can show.
  TerminalMachine(int argc, const char* const* argv, const std::string& codeset);
  uint16_t take_ready_key() override;
  // Set-up, step by step; tear_down() undoes whatever was done, in reverse,
  // and is safe to call again.
  void set_up(const std::string& codeset);
  void tear_down();

  void flush();
  // Printed text to standard output; the lines printed in the background first.
  void flush_stdout(bool at_end);
  // The lines printed in the background, into the text for standard output.
  void take_background_lines();
  // Waits for input, a signal or `timeout_ms` (-1 for ever); reads nothing.
  // With `watch_keys` false only signals and the time end the wait. True
  // when input or a signal ended it.
  bool wait_input(int timeout_ms, bool watch_keys);
  void act_on_signals();
  void act_on_signal_key(int signal);
  void suspend(bool whole_job);
  [[noreturn]] void finish(int status);
  // Hands the terminal back, then ends by `signal` (the whole job with it,
  // when `whole_job`), as the shell's conventions want.
  [[noreturn]] void die_of(int signal, bool whole_job);
  // A reader of keys whose terminal hung up: the end of its input, as at the
  // end of redirected input.
  [[noreturn]] void end_of_input();

  bool shows_screen() const { return tty_.screen_fd() >= 0; }
  // Printing goes to the adapter while another job is in front: what it
  // adds comes out as plain lines.
  bool prints_in_background() const { return stdout_console_ && hold_.state() == Hold::kBackground; }
  // Finds where the terminal's cursor is, for the adapter's cursor. When the
  // program is `to_print` there, room is made first: the cursor comes to
  // stand above the 25th row, so that lines printed read in order below the
  // user's last line.
  void learn_cursor(bool to_print);
  // Where the terminal's cursor is, 1-based; the presenter notes what the
  // terminal answered, or that it did not.
  CursorReport find_cursor();
  // Starts the presenter afresh from what the terminal shows now, where it can tell.
  void start_presenter();

  EmulatedPc pc_;
  Presenter presenter_{pc_};
  BackgroundLines background_lines_{pc_};
  Tty tty_;
  SignalWatch signals_;
  // Keys typed during a wait stay in the terminal for the next reader (the
  // command tamsel runs), yet the pause sees them go down.
  TerminalInput input_{-1, -1};
  TerminalHold hold_{tty_, input_, presenter_, background_lines_};
  OutputText stdout_text_;
  bool stdin_console_ = false;
  bool stdout_console_ = false;
  bool signals_installed_ = false;
  bool cursor_known_ = false;
  // When the wait under way began (or the last stop in it ended).
  uint64_t waiting_since_ms_ = monotonic_ms();
  // The cursor the terminal reported with its contents, until it is used.
  std::optional<CursorReport> reported_cursor_;
};

}  // namespace kt
