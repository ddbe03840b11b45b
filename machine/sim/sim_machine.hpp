// The machine of the tests: everything in memory. Keys arrive at scripted
// times on a virtual clock that only moves when the program waits, so an
// hour's wait runs in microseconds; command runs are recorded; the adapter's
// memory, the cursor and everything written are open to inspection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "machine/emulated/pc.hpp"
#include "machine/machine.hpp"
#include "machine/pc_keys.hpp"

namespace kt {

// Thrown by SimMachine::exit so that a test gets control back.
struct SimExit {
  uint8_t status;
};

// Thrown when the program would wait for ever (no key left to arrive) or past
// the sim's time limit.
struct SimHang {
  uint64_t at_ms;
};

class SimMachine final : public Machine {
 public:
  struct ScriptedKey {
    uint64_t at_ms;  // virtual time at which the key goes down
    uint16_t key;    // scan code << 8 | character
  };
  struct ProgramRun {
    std::string program;
    std::string tail;
    uint64_t at_ms;
  };

  SimMachine();

  // --- Set-up by the test --------------------------------------------------------
  void set_tail(const std::string& tail) { tail_ = tail; }
  void set_env(const std::string& entry) { env_.push_back(entry); }  // "NAME=value"
  // Sets the virtual clock; the time of day is the clock modulo 24 hours.
  void set_time(int hour, int minute, int second, int hundredths = 0);
  void add_key(uint64_t at_ms, uint16_t key) { keys_.push_back({at_ms, key}); }
  void add_key(uint16_t key) { add_key(now_ms_, key); }  // waiting from the start
  // At `at_ms` the mouse does `event`; it reaches the program only while it
  // watches the mouse, as a terminal reports the mouse only when asked.
  void add_mouse(uint64_t at_ms, MouseEvent event);
  void redirect_stdin(const std::string& bytes);
  void redirect_stdout() { stdout_console_ = false; }
  void set_dos_version(uint16_t version) { dos_version_ = version; }
  // What run_program returns, and what the child does while it runs.
  void set_run_result(int dos_error) { run_result_ = dos_error; }
  void on_run(std::function<void(SimMachine&)> child) { child_ = std::move(child); }
  void set_time_limit_ms(uint64_t limit) { time_limit_ms_ = limit; }
  // Every idle wait lasts at most `ms`, as on a machine that cannot sleep
  // and polls again at once (the dos machine).
  void set_idle_limit_ms(uint32_t ms) { idle_limit_ms_ = ms; }

  // --- Inspection -------------------------------------------------------------------
  EmulatedPc& pc() { return pc_; }
  uint64_t now_ms() const { return now_ms_; }
  const std::string& stdout_bytes() const { return stdout_; }
  const std::string& console_out_bytes() const { return console_out_; }
  const std::vector<ProgramRun>& runs() const { return runs_; }
  // Calls of wait_retraces, with their counts, in order.
  const std::vector<uint32_t>& retrace_pauses() const { return retrace_pauses_; }
  bool interrupts_enabled() const { return interrupts_; }
  // Whether the program announced that it will put the screen back, and how
  // many waits (idle or retrace waits: where hosted machines paint) came before.
  bool restore_announced() const { return restore_announced_; }
  uint32_t waits_before_restore_announced() const { return waits_before_restore_announced_; }
  // Waits so far: idle or retrace waits, where a hosted machine would sleep.
  uint32_t waits() const { return waits_; }
  // Whether key presses are being watched, and how often they were asked for
  // unwatched (a machine that needs a hook to see them would miss some).
  bool keys_watched() const { return keys_watched_; }
  bool mouse_watched() const { return mouse_watched_; }
  uint32_t unwatched_key_polls() const { return unwatched_key_polls_; }
  // Row text of the visible page (0-based row), characters only.
  std::string row_text(int row) const;
  uint8_t attribute_at(int row, int column) const;  // 0-based

  // Runs `program` until it ends; returns the exit status.
  int run(const std::function<void(Machine&)>& program);

  // --- Machine ------------------------------------------------------------------------
  uint16_t dos_version() override { return dos_version_; }
  int command_tail(uint8_t* out, int capacity) override;
  int environment(const char* prefix, char* out, int capacity) override;
  TimeOfDay time_of_day() override;
  uint32_t ticks() override;
  bool key_ready() override;
  uint16_t take_key() override;
  uint32_t key_presses() override;
  void watch_key_presses(bool watching) override { keys_watched_ = watching; }
  void watch_mouse(bool watching) override { mouse_watched_ = watching; }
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
  void interrupts(bool enabled) override { interrupts_ = enabled; }
  void wait_retraces(uint32_t count) override;
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) override {
    pc_.scroll_up(top, left, bottom, right, lines, attribute);
  }
  CursorPos cursor() override { return pc_.cursor(); }
  void set_cursor(CursorPos pos) override { pc_.set_cursor(pos); }
  uint16_t cursor_shape() override { return pc_.cursor_shape(); }
  void set_cursor_shape(uint16_t shape) override { pc_.set_cursor_shape(shape); }
  int run_program(const char* program, const uint8_t* tail, int length) override;
  [[noreturn]] void exit(uint8_t status) override;
  void idle(uint32_t max_ms) override;
  void idle_until_ticks(uint32_t ticks) override;
  void screen_will_be_restored() override;

 private:
  void deliver_due_keys();

  EmulatedPc pc_;
  std::string tail_;
  std::vector<std::string> env_;
  uint64_t now_ms_ = 0;
  uint64_t time_limit_ms_ = 3ull * 24 * 3600 * 1000;
  uint32_t idle_limit_ms_ = kIdleForever;
  std::vector<ScriptedKey> keys_;  // not yet delivered
  std::vector<uint16_t> buffer_;   // BIOS keyboard buffer
  struct ScriptedMouse {
    uint64_t at_ms;
    MouseEvent event;
  };
  std::vector<ScriptedMouse> mouse_events_;  // not yet come, in time order
  bool mouse_watched_ = false;
  uint32_t presses_ = 0;
  bool keys_watched_ = false;
  uint32_t unwatched_key_polls_ = 0;
  bool stdin_console_ = true;
  bool stdout_console_ = true;
  std::string stdin_;
  size_t stdin_pos_ = 0;
  std::string stdout_;
  std::string console_out_;
  uint16_t dos_version_ = kHostedDosVersion;
  int run_result_ = kDosOk;
  std::function<void(SimMachine&)> child_;
  std::vector<ProgramRun> runs_;
  std::vector<uint32_t> retrace_pauses_;
  bool interrupts_ = true;
  uint32_t waits_ = 0;
  bool restore_announced_ = false;
  uint32_t waits_before_restore_announced_ = 0;
};

// Scan code << 8 | character of the keys the tests use.
namespace sim_keys {
using pc_keys::word;
inline constexpr uint16_t kUp = word(pc_keys::kUp.plain);
inline constexpr uint16_t kDown = word(pc_keys::kDown.plain);
inline constexpr uint16_t kLeft = word(pc_keys::kLeft.plain);
inline constexpr uint16_t kRight = word(pc_keys::kRight.plain);
inline constexpr uint16_t kGreyUp = word(pc_keys::kUp.plain, 0xE0);
inline constexpr uint16_t kEnter = word(pc_keys::kEnter, '\r');
inline constexpr uint16_t kEsc = word(pc_keys::kEscape, 0x1B);
inline constexpr uint16_t kF1 = word(pc_keys::kF1.plain);
inline constexpr uint16_t kAltP = 0x1900;
inline constexpr uint16_t kCtrlUp = word(pc_keys::kUp.ctrl);
inline constexpr uint16_t kSpace = word(pc_keys::kSpace, ' ');
inline constexpr uint16_t kA = 0x1E61;
}  // namespace sim_keys

}  // namespace kt
