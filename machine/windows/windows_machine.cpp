#include "machine/windows/windows_machine.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "machine/hosted/ascii.hpp"
#include "machine/hosted/clock.hpp"
#include "machine/hosted/environment_value.hpp"
#include "machine/windows/child_process.hpp"
#include "machine/windows/program_name.hpp"
#include "machine/windows/wide_text.hpp"

namespace kt {
namespace {

// The status Windows gives a console program that Ctrl-C or Ctrl-Break ends.
constexpr UINT kControlCExit = 0xC000013A;

std::atomic<WindowsMachine*> the_machine{nullptr};

class ConsoleLock {
 public:
  explicit ConsoleLock(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
  ~ConsoleLock() { ReleaseSRWLockExclusive(&lock_); }
  ConsoleLock(const ConsoleLock&) = delete;
  ConsoleLock& operator=(const ConsoleLock&) = delete;

 private:
  SRWLOCK& lock_;
};

bool is_console(HANDLE handle) {
  DWORD mode;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

CommandLine process_command_line() { return CommandLine(after_program_name(to_utf8(GetCommandLineW()))); }

// Redirected output keeps the CR LF of DOS and Windows text files. Its
// characters are the PC's own bytes, which a console in code page 437 shows
// as they are, unless the console reads UTF-8.
OutputText redirected_output_text() {
  return OutputText(OutputText::LineEnds::kCrLf, GetConsoleOutputCP() == CP_UTF8 ? OutputText::Characters::kUtf8
                                                                                  : OutputText::Characters::kCodePage437);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return same_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

WindowsMachine::WindowsMachine()
    : HostedMachine(process_command_line()),
      stdout_text_(redirected_output_text()),
      stdin_(GetStdHandle(STD_INPUT_HANDLE)),
      stdout_(GetStdHandle(STD_OUTPUT_HANDLE)),
      stdin_console_(is_console(stdin_)),
      stdout_console_(is_console(stdout_)) {
  the_machine = this;
  SetConsoleCtrlHandler(on_console_event, TRUE);
  previous_crash_filter_ = SetUnhandledExceptionFilter(on_crash);
  ConsoleLock lock(console_lock_);
  keyboard_.take_over();
}

WindowsMachine::~WindowsMachine() {
  {
    ConsoleLock lock(console_lock_);
    adapter_.flush();
    hand_back();
  }
  SetConsoleCtrlHandler(on_console_event, FALSE);
  SetUnhandledExceptionFilter(previous_crash_filter_);
  the_machine = nullptr;
}

// --- Ways out -------------------------------------------------------------------------

BOOL WINAPI WindowsMachine::on_console_event(DWORD event) {
  WindowsMachine* machine = the_machine;
  if (machine == nullptr) return FALSE;
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  if (interrupt && machine->child_running_) return TRUE;  // the interpreter's alone
  AcquireSRWLockExclusive(&machine->console_lock_);  // kept: the process ends
  if (interrupt) machine->adapter_.put_screen_back();
  machine->hand_back();
  if (interrupt) ExitProcess(kControlCExit);
  return FALSE;  // a close, log-off or shutdown: Windows ends the process
}

// A crash: the console handed back, then the process ends with the
// exception's code as its status, as Windows ends a crashed console program.
LONG WINAPI WindowsMachine::on_crash(EXCEPTION_POINTERS*) {
  if (WindowsMachine* machine = the_machine) {
    // Not waited for: the crash may have come while this thread held the
    // lock. When another thread holds it, the hand-back goes ahead beside
    // it; a crash cannot wait for the console to be in order.
    TryAcquireSRWLockExclusive(&machine->console_lock_);
    machine->adapter_.put_screen_back();
    machine->hand_back();
  }
  return EXCEPTION_EXECUTE_HANDLER;
}

void WindowsMachine::hand_back() {
  keyboard_.hand_back();
  adapter_.hand_back_cursor();
}

void WindowsMachine::exit(uint8_t status) {
  AcquireSRWLockExclusive(&console_lock_);  // kept: nothing changes the console after this
  adapter_.flush();
  hand_back();
  ExitProcess(status);
}

// --- Waiting ----------------------------------------------------------------------------

void WindowsMachine::flush() {
  ConsoleLock lock(console_lock_);
  adapter_.flush();
}

void WindowsMachine::idle(uint32_t max_ms) {
  {
    ConsoleLock lock(console_lock_);
    adapter_.flush();
    if (keyboard_.look()) return;  // something came since the program looked
  }
  keyboard_.wait(max_ms);
}

void WindowsMachine::wait_retraces(uint32_t count) {
  flush();
  Sleep(static_cast<DWORD>((retrace_wait_us(count) + 999) / 1000));
}

bool WindowsMachine::key_ready() {
  ConsoleLock lock(console_lock_);
  return keyboard_.key_ready();
}

uint16_t WindowsMachine::take_ready_key() {
  ConsoleLock lock(console_lock_);
  return keyboard_.take_key();
}

uint32_t WindowsMachine::key_presses() {
  ConsoleLock lock(console_lock_);
  return keyboard_.key_presses();
}

void WindowsMachine::watch_mouse(bool watching) {
  ConsoleLock lock(console_lock_);
  keyboard_.watch_mouse(watching);
}

// The console gives the mouse at a cell of its buffer: the page's own cell
// when the window shows the page there.
bool WindowsMachine::take_mouse_event(MouseEvent& event) {
  ConsoleLock lock(console_lock_);
  const std::optional<MouseAction> action = keyboard_.take_mouse();
  if (!action) return false;
  const std::optional<CursorPos> cell = adapter_.page_cell(action->column, action->row);
  event = MouseEvent{action->kind, cell ? cell->row : kOffPage, cell ? cell->column : kOffPage};
  return true;
}

// --- The adapter: what changes the console is done holding the lock ----------------------

uint16_t WindowsMachine::peek16(uint16_t segment, uint16_t offset) {
  ConsoleLock lock(console_lock_);
  return adapter_.peek16(segment, offset);
}

void WindowsMachine::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  ConsoleLock lock(console_lock_);
  adapter_.poke16(segment, offset, value);
}

void WindowsMachine::poke8(uint16_t segment, uint16_t offset, uint8_t value) {
  ConsoleLock lock(console_lock_);
  adapter_.poke8(segment, offset, value);
}

void WindowsMachine::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  ConsoleLock lock(console_lock_);
  adapter_.scroll_up(top, left, bottom, right, lines, attribute);
}

CursorPos WindowsMachine::cursor() {
  ConsoleLock lock(console_lock_);
  return adapter_.cursor();
}

void WindowsMachine::set_cursor(CursorPos pos) {
  ConsoleLock lock(console_lock_);
  adapter_.set_cursor(pos);
}

// --- Standard handles -------------------------------------------------------------------

bool WindowsMachine::read_stdin(uint8_t& byte) {
  flush();
  DWORD got = 0;
  return ReadFile(stdin_, &byte, 1, &got, nullptr) && got == 1;
}

void WindowsMachine::write_stdout(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) stdout_text_.put(bytes[i]);
  const std::string text = stdout_text_.take(false);
  size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    if (!WriteFile(stdout_, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) || written == 0) {
      return;
    }
    done += written;
  }
}

void WindowsMachine::direct_console_out(uint8_t ch) {
  if (!stdout_console_) {
    write_stdout(&ch, 1);
    return;
  }
  ConsoleLock lock(console_lock_);
  adapter_.teletype(ch);
}

// --- System services ----------------------------------------------------------------------

int WindowsMachine::environment(const char* prefix, char* out, int capacity) {
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return -1;
  int length = -1;
  // Windows keeps a name in any case ("ComSpec") and looks it up regardless of case.
  for (const wchar_t* entry = block; *entry != 0; entry += std::wcslen(entry) + 1) {
    const std::string text = to_utf8(entry);
    if (!starts_with_ignoring_case(text, prefix)) continue;
    length = hand_on_environment_value(std::string_view(text).substr(std::strlen(prefix)), out, capacity);
    break;
  }
  FreeEnvironmentStringsW(block);
  return length;
}

TimeOfDay WindowsMachine::time_of_day() { return local_time_of_day(); }

int WindowsMachine::run_program(const char* program, const uint8_t* tail, int length) {
  // The switch ("/C ") goes as it is, the command as the user typed it.
  const CommandLine::InterpreterTail parts = command_line().interpreter_tail(tail, length);
  const std::string arguments = parts.switches + parts.command;
  flush();
  {
    ConsoleLock lock(console_lock_);
    keyboard_.hand_back();
    child_running_ = true;
  }
  const int result = run_and_wait(program, arguments);
  {
    ConsoleLock lock(console_lock_);
    child_running_ = false;
    keyboard_.take_over();
    adapter_.forget();
    keyboard_.rebase();
  }
  return result;
}

}  // namespace kt
