/*
 * Runs a program on a Machine from start to end. The constructor records the cursor shape and
 * whether standard input and output are the console, and refuses DOS versions before 2.10. Each
 * end path restores that cursor shape and exits with the stored status.
 */
#include "common/runtime.hpp"

namespace kt {
namespace {

// After a fatal report, keys are ignored for this many ticks (about half a
// second), so that one typed just before does not dismiss it unread.
constexpr uint32_t kReportPauseTicks = 10;

}  // namespace

Runtime::Runtime(Machine& machine, uint8_t* string_storage, uint16_t string_size, const char* module)
    : machine_(machine),
      strings_(string_storage, string_size),
      module_(module),
      start_shape_(machine.cursor_shape()),
      stdin_console_(machine.stdin_is_console()),
      stdout_console_(machine.stdout_is_console()) {
  uint16_t version = machine.dos_version();
  // The high byte holds the major version, so any DOS 1.x ends at once with status 0, before any
  // message is printed.
  if ((version >> 8) < 2) machine.exit(0);
  if (version < 0x020A) startup_failure("Requires DOS 2.10 or later");
}

void Runtime::end() {
  machine_.set_cursor_shape(start_shape_);
  machine_.exit(exit_status_);
  __builtin_unreachable();
}

void Runtime::console_out(const char* text) {
  for (const char* p = text; *p; ++p) machine_.direct_console_out(static_cast<uint8_t>(*p));
}

void Runtime::report_address(CodePlace place) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char text[10];
  for (int i = 0; i < 4; ++i) {
    // Each pass takes one hex digit from each word, high nibble first, so segment 1234h and offset
    // ABh print as "1234:00AB".
    text[i] = kHex[(place.segment >> (12 - 4 * i)) & 15];
    text[5 + i] = kHex[(place.offset >> (12 - 4 * i)) & 15];
  }
  text[4] = ':';
  text[9] = 0;
  console_out(text);
}

void Runtime::wait_for_any_key() {
  // The unsigned difference stays correct even if the tick count wraps between the two reads.
  uint32_t start = machine_.ticks();
  while (machine_.ticks() - start < kReportPauseTicks) machine_.idle_until_ticks(start + kReportPauseTicks);
  while (machine_.key_ready()) machine_.take_key();
  while (!machine_.key_ready()) machine_.idle(kIdleForever);
  machine_.take_key();
}

void Runtime::fail(Error error) {
  // Read before any other call, this is a return address inside the caller; call_place then turns
  // it into the address of the call itself.
  auto where = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  console_out("\r\n");
  console_out(error_message(error));
  console_out(" in module ");
  int length = 0;
  for (const char* p = module_; *p; ++p) ++length;
  console_out(module_);
  // This pads the name to eight columns, so "TAMSEL" gets two blanks.
  for (; length < 8; ++length) console_out(" ");
  console_out(" at address ");
  report_address(machine_.call_place(where));
  console_out("\r\n");
  if (stdin_console_ && stdout_console_) {
    console_out("\r\nHit any key to return to system");
    wait_for_any_key();
    console_out("\r\n");
  }
  end();
}

void Runtime::startup_failure(const char* message) {
  console_out("\r\n");
  console_out(message);
  console_out("\r\n");
  end();
}

}  // namespace kt
