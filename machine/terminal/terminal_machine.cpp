#include "machine/terminal/terminal_machine.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "machine/hosted/clock.hpp"
#include "machine/hosted/environment_value.hpp"
#include "machine/terminal/child_process.hpp"
#include "machine/terminal/locale_text.hpp"
#include "machine/terminal/rescue.hpp"
#include "machine/terminal/terminal_caps.hpp"
#include "machine/terminal/write_all.hpp"

extern char** environ;

namespace kt {
namespace {

constexpr size_t kStdoutChunk = 4096;
// While typed-ahead bytes wait unread, poll() cannot tell new ones from them:
// their count is looked at this often instead.
constexpr int kTypeAheadCheckMs = 40;
// How often the hold looks for a change that sends no signal (its job come
// to the front, modes given back by the copy they were borrowed from).
constexpr int kHoldCheckMs = 200;
// How long a program that lost its terminal in front waits for the SIGHUP
// that the shell passes on.
constexpr int kHangUpGraceMs = 1000;
// Printing goes on from the terminal's cursor, kept above the 25th row, so
// that new lines scroll rows 1-24 and read in order.
constexpr int kLowestTextRow = EmulatedPc::kRows - 2;

uint64_t lone_esc_delay_from_environment() {
  const bool remote = std::getenv("SSH_TTY") || std::getenv("SSH_CONNECTION");
  return lone_esc_delay(std::getenv("ESCDELAY"), remote);
}

int ms_left(uint64_t until, uint64_t now) {
  if (until == UINT64_MAX) return -1;
  return until > now ? static_cast<int>(std::min<uint64_t>(until - now, INT_MAX)) : 0;
}

// The shorter of two timeouts, -1 being for ever.
int shorter(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

}  // namespace

// Standard output on a terminal is the adapter's screen, whether or not the
// job is in front at the start: in the background what is printed comes out
// as lines, and brought to the front the program draws as it would have.
TerminalMachine::TerminalMachine(int argc, const char* const* argv)
    : TerminalMachine(argc, argv, locale_codeset()) {}

TerminalMachine::TerminalMachine(int argc, const char* const* argv, const std::string& codeset)
    : HostedMachine(CommandLine::from_arguments(argc, argv, argument_reader(codeset))),
      stdin_console_(isatty(STDIN_FILENO) != 0),
      stdout_console_(isatty(STDOUT_FILENO) != 0) {
  set_up(codeset);
}

TerminalMachine::~TerminalMachine() {
  flush();
  tear_down();
  flush_stdout(true);
}

// --- Set-up and tear-down --------------------------------------------------------

void TerminalMachine::set_up(const std::string& codeset) {
  // A terminal that cannot place the cursor shows no screen: printed lines
  // go to it as plain text, as to a file.
  const TerminalCaps caps = terminal_caps(codeset);
  if (!caps.addressable) stdout_console_ = false;
  presenter_.set_capabilities(caps);
  tty_.open(caps.addressable);
  input_ = TerminalInput(tty_.reply_fd(), tty_.screen_fd(), lone_esc_delay_from_environment());
  signals_installed_ = signals_.install();
  rescue::install();
  if (shows_screen()) start_presenter();
  // Keys typed while the program runs are its own, as a PC's keyboard
  // buffer keeps them: nothing is echoed, nothing is read but what it needs.
  if (stdin_console_) hold_.need_keys(KeyUse::kPresses);
  hold_.settle();
}

void TerminalMachine::start_presenter() {
  // Only the foreground job may look: the screen is someone else's otherwise.
  std::optional<ScreenReport> report = tty_.front() == Front::kOurs ? report_screen(tty_.screen_fd()) : std::nullopt;
  reported_cursor_ = report ? report->cursor : std::nullopt;
  if (report) presenter_.start(tty_.size(), std::move(report->backdrop), report->alternate_screen);
  else presenter_.start(tty_.size());
}

void TerminalMachine::tear_down() {
  hold_.give_back();
  if (signals_installed_) signals_.uninstall();
  signals_installed_ = false;
  tty_.close();
  rescue::disarm();
}

void TerminalMachine::flush() {
  if (shows_screen() && !hold_.drawing_needed() && presenter_.draws_something()) hold_.need_drawing();
  if (hold_.drawing()) {
    if (!cursor_known_) learn_cursor(false);
    else if (presenter_.wants_shell_cursor()) find_cursor();
    hold_.show(presenter_.frame());
  }
  flush_stdout(false);
}

void TerminalMachine::take_background_lines() {
  for (char c : background_lines_.take()) stdout_text_.put(static_cast<uint8_t>(c));
}

void TerminalMachine::flush_stdout(bool at_end) {
  take_background_lines();
  write_all(STDOUT_FILENO, stdout_text_.take(at_end));
}

[[noreturn]] void TerminalMachine::finish(int status) {
  flush();
  flush_stdout(true);
  act_on_signals();  // a SIGPIPE from the last write ends the program by it
  tear_down();
  _exit(status);
}

// Text waiting for standard output goes as far as it goes at once: a reader
// that does not read must not keep the program from ending.
[[noreturn]] void TerminalMachine::die_of(int signal, bool whole_job) {
  take_background_lines();
  write_what_fits(STDOUT_FILENO, stdout_text_.take(true));
  hold_.give_back_interrupted();
  tear_down();
  SignalWatch::die_of(signal, whole_job);
}

// A shell whose terminal hangs up passes SIGHUP on to its jobs: a program
// that was in front waits a moment for it, to end by it as the rest of its
// job does; one that gets none (disowned, nohup) ends as at the end of input.
[[noreturn]] void TerminalMachine::end_of_input() {
  if (hold_.lost_in_front() && SignalWatch::honoured(SIGHUP)) wait_input(kHangUpGraceMs, false);
  act_on_signals();
  finish(0);
}

// --- Signals -------------------------------------------------------------------------

void TerminalMachine::act_on_signals() {
  while (SignalWatch::pending()) {
    uint64_t arrived = SignalWatch::take();
    for (int signal : kTerminatingSignals) {
      if (arrived & SignalWatch::bit(signal)) die_of(signal, false);
    }
    if (arrived & SignalWatch::bit(SIGWINCH) && shows_screen()) presenter_.resize(tty_.size());
    if (arrived & SignalWatch::bit(SIGTSTP)) {
      suspend(false);
      continue;  // the resume brings a SIGCONT of its own
    }
    // A stop the program did not see (SIGSTOP) began while it waited: the
    // whole wait so far is left out of its tick clock, so that a time-out
    // goes on from no later than where it stood.
    if ((arrived & SignalWatch::bit(SIGCONT)) && hold_.resume()) {
      const uint64_t now = monotonic_ms();
      leave_out_of_ticks(now - waiting_since_ms_);
      waiting_since_ms_ = now;
    }
  }
}

void TerminalMachine::act_on_signal_key(int signal) {
  if (!SignalWatch::honoured(signal)) return;  // ignored since the start, as the terminal's key would be
  if (signal == SIGTSTP) suspend(true);
  else die_of(signal, true);
}

// The terminal goes back to the shell before the job stops, so that the
// shell finds it as it left it. The time stopped does not count on the
// program's tick clock: a wait for ticks (a menu's time-out) goes on where
// it stood.
void TerminalMachine::suspend(bool whole_job) {
  flush_stdout(false);
  hold_.step_aside_for_stop();
  const uint64_t stopped_at = monotonic_ms();
  SignalWatch::stop(whole_job);
  leave_out_of_ticks(monotonic_ms() - stopped_at);
  hold_.resume();  // in front again, or `bg`: the terminal stays the shell's
}

// --- Input -----------------------------------------------------------------------------

bool TerminalMachine::wait_input(int timeout_ms, bool watch_keys) {
  pollfd fds[2];
  nfds_t count = 0;
  const bool keys = watch_keys && hold_.reads_keys();
  if (keys) fds[count++] = pollfd{input_.fd(), POLLIN, 0};
  const nfds_t wake = count;
  if (SignalWatch::wake_fd() >= 0) fds[count++] = pollfd{SignalWatch::wake_fd(), POLLIN, 0};
  const int ready = poll(fds, count, timeout_ms);
  act_on_signals();  // a hang-up that brought SIGHUP ends the program by it
  if (keys && (fds[0].revents & (POLLHUP | POLLERR))) hold_.lose();  // the terminal is gone
  return ready != 0 && (ready < 0 || (keys && fds[0].revents) || (wake < count && fds[wake].revents));
}

void TerminalMachine::idle(uint32_t max_ms) {
  act_on_signals();
  waiting_since_ms_ = monotonic_ms();
  flush();
  const uint64_t until = max_ms == kIdleForever ? UINT64_MAX : monotonic_ms() + max_ms;
  for (;;) {
    const Hold before = hold_.state();
    hold_.settle();
    if (hold_.state() != before) return;  // the job came to the front, or lost the terminal
    // Input is left where it is: only readers of keys take it. Bytes that
    // arrived since the last look are a key press, which ends the wait; for
    // a reader of keys, so are bytes it has not read yet.
    const bool watching = hold_.reads_keys();
    if (watching && input_.has_mouse_event()) return;
    if (watching && input_.note_typed_ahead()) return;
    if (watching && hold_.key_use() == KeyUse::kRead && input_.pending()) return;
    int timeout = ms_left(until, monotonic_ms());
    if (timeout == 0) return;
    const std::optional<int> due = input_.decision_due_ms();
    if (due) timeout = shorter(timeout, *due);
    const bool typed_ahead = watching && input_.typed_ahead();
    if (typed_ahead) timeout = shorter(timeout, kTypeAheadCheckMs);
    if (hold_.watches()) timeout = shorter(timeout, kHoldCheckMs);
    if (wait_input(timeout, watching && !typed_ahead)) return;
    if (due && timeout >= *due) return;  // time to decide a lone Esc
  }
}


bool TerminalMachine::key_ready() {
  act_on_signals();
  hold_.need_keys(KeyUse::kRead);
  if (hold_.gone()) end_of_input();
  if (!hold_.reads_keys()) return false;  // another job's terminal: reading it would stop this one
  if (!input_.read_key()) {
    hold_.lose();
    end_of_input();
  }
  if (int signal = input_.take_signal()) act_on_signal_key(signal);
  return input_.has_key();
}

uint16_t TerminalMachine::take_ready_key() { return input_.take_key(); }

// GNU screen holds a lone Esc back while its window reports the mouse (until
// the next key comes): there Esc must keep working, and the mouse stays off.
void TerminalMachine::watch_mouse(bool watching) {
  act_on_signals();
  if (watching && may_be_gnu_screen_window(tty_.screen_fd())) return;
  input_.want_mouse(watching);
  hold_.need_mouse(watching);
}

// Reports come with the keys: key_ready() reads up to the end of a key or of
// a report, whichever is first, so that they stay in order.
bool TerminalMachine::take_mouse_event(MouseEvent& event) {
  act_on_signals();
  if (!input_.has_mouse_event()) return false;
  event = input_.take_mouse_event();
  // The page is the terminal's top-left 80 x 25 cells: a click beyond them
  // is on none of the page's cells.
  if (event.row >= EmulatedPc::kRows || event.column >= EmulatedPc::kColumns) event.row = event.column = kOffPage;
  return true;
}

uint32_t TerminalMachine::key_presses() {
  act_on_signals();
  hold_.need_keys(KeyUse::kPresses);
  if (hold_.reads_keys()) input_.note_typed_ahead();
  return input_.key_presses();
}

bool TerminalMachine::read_stdin(uint8_t& byte) {
  flush();
  for (;;) {
    act_on_signals();
    const Hold before = hold_.state();
    hold_.settle();
    if (hold_.state() != before) flush();  // the job came to the front: what it shows is drawn
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalWatch::wake_fd(), POLLIN, 0}};
    poll(fds, SignalWatch::wake_fd() >= 0 ? 2 : 1, hold_.watches() ? kHoldCheckMs : -1);
    if (fds[0].revents == 0) continue;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 1) return true;
    if (n == 0 || (errno != EINTR && errno != EAGAIN)) return false;
  }
}

// --- Cursor ------------------------------------------------------------------------------

CursorReport TerminalMachine::find_cursor() {
  if (std::optional<CursorReport> reported = reported_cursor_) {
    reported_cursor_.reset();
    return *reported;
  }
  constexpr CursorReport kTopLeft{1, 1};
  if (!hold_.drawing() || !tty_.raw()) return kTopLeft;  // the answer would be echoed, or come to another job
  // Keys typed ahead are the next reader's: they are not read to reach the
  // answer behind them. The cursor is taken to be on the last row, the
  // place from which printing on can never write over the user's lines.
  if (tty_.keyboard_fd() >= 0 && input_.pending()) return CursorReport{tty_.size().rows, 1};
  return hold_.ask_shell_cursor().value_or(kTopLeft);
}

void TerminalMachine::learn_cursor(bool to_print) {
  cursor_known_ = true;
  if (!shows_screen()) return;
  // Printed text is drawn: the terminal is taken for it, where it is in front.
  if (to_print && stdout_console_) hold_.need_drawing();
  const CursorReport at = find_cursor();
  int row = at.row - 1;
  if (to_print) presenter_.note_text_cursor();
  if (to_print && row > kLowestTextRow) {
    presenter_.make_room(row - kLowestTextRow);
    row = kLowestTextRow;
  }
  row = std::min(row, EmulatedPc::kRows - 1);
  const int column = std::min(at.column - 1, EmulatedPc::kColumns - 1);
  pc_.set_cursor(CursorPos{static_cast<uint8_t>(std::max(row, 0)), static_cast<uint8_t>(std::max(column, 0))});
}

CursorPos TerminalMachine::cursor() {
  if (!cursor_known_) learn_cursor(true);
  return pc_.cursor();
}

void TerminalMachine::set_cursor(CursorPos pos) {
  const CursorPos from = pc_.cursor();
  pc_.set_cursor(pos);
  cursor_known_ = true;
  if (prints_in_background()) background_lines_.cursor_moved(from);
}

// --- Adapter -------------------------------------------------------------------------------

void TerminalMachine::screen_will_be_restored() { hold_.need_restore(); }

void TerminalMachine::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  pc_.scroll_up(top, left, bottom, right, lines, attribute);
  const bool full_width = left == 0 && right == EmulatedPc::kColumns - 1;
  if (!shows_screen() || !full_width) return;
  if (prints_in_background()) background_lines_.scrolled(top, bottom, lines, pc_.cursor());
  const int height = bottom - top + 1;
  const bool whole_page = top == 0 && bottom >= EmulatedPc::kRows - 1;
  if (whole_page && (lines <= 0 || lines >= height)) presenter_.note_clear(attribute);
  else if (lines > 0 && lines < height) presenter_.note_scroll(top, bottom, lines);
}

void TerminalMachine::wait_retraces(uint32_t count) {
  act_on_signals();
  flush();
  uint64_t ns = retrace_wait_us(count) * 1000;
  timespec rest{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) act_on_signals();
}

// --- Standard handles ------------------------------------------------------------------

void TerminalMachine::write_stdout(const uint8_t* bytes, int count) {
  for (int i = 0; i < count; ++i) stdout_text_.put(bytes[i]);
  if (stdout_text_.size() >= kStdoutChunk) flush_stdout(false);
}

void TerminalMachine::direct_console_out(uint8_t ch) {
  if (!stdout_console_) {
    write_stdout(&ch, 1);
    return;
  }
  CursorPos at = cursor();
  bool control = ch == '\r' || ch == '\n' || ch == '\b' || ch == 7;
  // A cell the program never wrote has no colours of its own: show the
  // character in the adapter's usual light grey on black.
  uint16_t offset = static_cast<uint16_t>(2 * (at.row * EmulatedPc::kColumns + at.column));
  uint16_t segment = pc_.mono() ? kMonoSeg : kColourSeg;
  if (!control && pc_.peek16(segment, offset) == 0x0000) pc_.poke8(segment, static_cast<uint16_t>(offset + 1), 0x07);
  pc_.teletype(ch);
  bool scrolls = at.row == EmulatedPc::kRows - 1 && (ch == '\n' || (!control && at.column == EmulatedPc::kColumns - 1));
  if (scrolls && shows_screen()) presenter_.note_scroll(0, EmulatedPc::kRows - 1, 1);
  if (!prints_in_background()) return;
  if (scrolls) background_lines_.scrolled(0, EmulatedPc::kRows - 1, 1, at);
  else background_lines_.cursor_moved(at);
}

// --- System services ----------------------------------------------------------------------

int TerminalMachine::environment(const char* prefix, char* out, int capacity) {
  size_t length = std::strlen(prefix);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, prefix, length) == 0) return hand_on_environment_value(*entry + length, out, capacity);
  }
  return -1;
}

TimeOfDay TerminalMachine::time_of_day() {
  act_on_signals();
  return local_time_of_day();
}

uint32_t TerminalMachine::ticks() {
  act_on_signals();
  return HostedMachine::ticks();
}

int TerminalMachine::run_program(const char* program, const uint8_t* tail, int length) {
  act_on_signals();
  const std::string command = command_line().interpreter_tail(tail, length).command;
  flush();
  flush_stdout(true);
  // Keys still unread in the terminal go to the child; keys the program has
  // read but not taken stay here for it.
  hold_.hand_to_command();
  const ChildOutcome outcome = run_and_wait(interpreter(program), command, hold_.gone() ? -1 : tty_.reply_fd());
  // An interrupt or a quit that ended the command ends the program and its
  // job too, so that a calling script stops as well: the terminal's key
  // reached only the command, which had the terminal.
  if (outcome.signal == SIGINT || outcome.signal == SIGQUIT) die_of(outcome.signal, true);
  for (int signal : kTerminatingSignals) {
    if (outcome.deferred & SignalWatch::bit(signal)) die_of(signal, false);
  }
  // The terminal shows what the command left: the program goes on over it.
  background_lines_.none_shown();
  if (shows_screen()) start_presenter();
  cursor_known_ = false;
  hold_.take_back_from_command();
  if (hold_.reads_keys()) input_.note_typed_ahead();
  return outcome.error;
}

void TerminalMachine::exit(uint8_t status) { finish(status); }

}  // namespace kt
