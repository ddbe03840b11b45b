// The running program: its machine, its string space, the module whose code is
// running (for the fatal error report), the exit status, and the start-up facts
// that every end path needs.
#pragma once

#include <cstdint>

#include "common/errors.hpp"
#include "common/string_space.hpp"
#include "machine/machine.hpp"

namespace kt {

// Bytes of the storage each program keeps for its texts.
inline constexpr uint16_t kStringSpaceBytes = 16384;

class Runtime {
 public:
  // Program start: the MS-DOS version check (ends the program under 2.x
  // before 2.10), the redirection of the standard handles, the cursor shape.
  // `module` names the program's own module (KORVEL, TAMSEL).
  Runtime(Machine& machine, uint8_t* string_storage, uint16_t string_size, const char* module);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Machine& machine() { return machine_; }
  StringSpace& strings() { return strings_; }
  bool stdin_console() const { return stdin_console_; }
  bool stdout_console() const { return stdout_console_; }

  const char* module() const { return module_; }
  void set_module(const char* module) { module_ = module; }

  // The status of whatever end follows (the low byte counts).
  void set_exit_status(uint16_t status) { exit_status_ = static_cast<uint8_t>(status); }

  // Ends the program: the cursor gets its start shape back, nothing else on
  // the screen changes, and the machine ends with the exit status.
  [[noreturn]] void end();

  // The fatal error report for `error` in the current module, then the end.
  // Never inlined: the report's address is the place it was called from.
  [[noreturn, gnu::noinline]] void fail(Error error);

  // The short start-up report: CR LF, the message, CR LF; then the end.
  [[noreturn]] void startup_failure(const char* message);

 private:
  void console_out(const char* text);
  void report_address(CodePlace place);
  void wait_for_any_key();

  Machine& machine_;
  StringSpace strings_;
  const char* module_;
  uint16_t start_shape_;
  uint8_t exit_status_ = 0;
  bool stdin_console_;
  bool stdout_console_;
};

// Names the module whose routines run while it lives; the previous one comes back after.
class ModuleScope {
 public:
  ModuleScope(Runtime& rt, const char* module) : rt_(rt), saved_(rt.module()) { rt.set_module(module); }
  ~ModuleScope() { rt_.set_module(saved_); }
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

 private:
  Runtime& rt_;
  const char* saved_;
};

}  // namespace kt
