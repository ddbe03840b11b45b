#include "machine/terminal/terminal_hold.hpp"

#include <vector>

#include "machine/terminal/rescue.hpp"

namespace kt {
namespace {

// Entering the alternate screen saves the cursor and leaving it puts the
// cursor back: a terminal that switches answers both questions with the
// same place; one that ignores the switch, with the two places the cursor
// was sent to. The cursor is saved around it all.
constexpr char kAlternateScreenQuestion[] =
    "\x1b" "7"
    "\x1b[?1049h\x1b[1;1H\x1b[?1049l\x1b[6n"
    "\x1b[?1049h\x1b[1;2H\x1b[?1049l\x1b[6n"
    "\x1b" "8";

// Button presses and releases reported (1000), in the SGR form (1006), which
// names the button let go and has no limit on the cell; a terminal without
// it reports in the X10 form.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";
static_assert(sizeof kMouseOff - 1 + Presenter::kMaxRescueBytes <= rescue::kMaxBytes,
              "a crash must hand back everything: the mouse, and the presenter's bytes");

}  // namespace

bool TerminalHold::watches() const {
  return !gone_ && tty_.reply_fd() >= 0 &&
         (state_ == Hold::kBackground || (holds() && tty_.borrowed()));
}

void TerminalHold::need_keys(KeyUse use) {
  if (use <= key_use_) return;
  key_use_ = use;
  if (holds()) set_modes();
  settle();
}

void TerminalHold::need_drawing() {
  if (drawing_needed_ || tty_.screen_fd() < 0) return;
  drawing_needed_ = true;
  settle();
}

void TerminalHold::need_restore() {
  if (tty_.screen_fd() < 0) return;
  restore_needed_ = true;
  if (drawing()) decide_restore();
}

void TerminalHold::need_mouse(bool wanted) {
  mouse_wanted_ = wanted;
  if (drawing()) tty_.write_screen(switch_mouse());
  drain_mouse();
  update_rescue();
}

std::string TerminalHold::switch_mouse() {
  const bool wanted = mouse_wanted_ && drawing() && tty_.keys_from_screen();
  if (wanted == mouse_on_) return {};
  if (!wanted) return mouse_off();
  // A crash from the moment the terminal reports the mouse switches it off.
  mouse_on_ = true;
  update_rescue();
  return kMouseOn;
}

std::string TerminalHold::mouse_off() {
  if (!mouse_on_) return {};
  mouse_on_ = false;
  mouse_drain_due_ = true;
  return kMouseOff;
}

void TerminalHold::drain_mouse() {
  if (!mouse_drain_due_) return;
  mouse_drain_due_ = false;
  // Only in front: the reports of a terminal the shell has taken are the shell's.
  if (tty_.front() == Front::kOurs) input_.drain_mouse();
}

Hold TerminalHold::wanted() const {
  if (gone_) return Hold::kNotOurs;
  switch (tty_.front()) {
    case Front::kGone: return Hold::kNotOurs;
    case Front::kOtherJob: return Hold::kBackground;
    case Front::kOurs: break;
  }
  if (drawing_needed_) return Hold::kDrawing;
  if (key_use_ != KeyUse::kNone && tty_.keyboard_fd() >= 0) return Hold::kPlainLines;
  return Hold::kNotOurs;
}

void TerminalHold::settle() {
  if (gone_) return;
  if (holds() && tty_.borrowed() && tty_.modes_taken()) notice_taken();
  const Hold next = wanted();
  if (next == state_) return;
  switch (next) {
    case Hold::kBackground: yield_to_other_job(); break;
    case Hold::kPlainLines: take_for_plain_lines(); break;
    case Hold::kDrawing: take_for_drawing(); break;
    case Hold::kNotOurs:
      if (tty_.front() == Front::kGone) lose();
      break;
    case Hold::kCommand:
    case Hold::kStopped: break;  // only the program's own events lead there
  }
}

// --- Taking -----------------------------------------------------------------------

RawModes TerminalHold::raw_modes() const {
  return RawModes{key_use_ == KeyUse::kRead, state_ != Hold::kDrawing};
}

void TerminalHold::set_modes() {
  if (!tty_.set_raw(raw_modes())) return;
  input_.set_signal_keys(key_use_ == KeyUse::kRead ? tty_.signal_keys() : SignalKeys{});
}

void TerminalHold::take_for_plain_lines() {
  state_ = Hold::kPlainLines;
  set_modes();
  update_rescue();
}

void TerminalHold::take_for_drawing() {
  const Hold from = state_;
  state_ = Hold::kDrawing;
  set_modes();
  decide_restore();
  // What was queued while the terminal was someone else's is not for it;
  // the picture is painted whole.
  std::string bytes;
  if (from == Hold::kBackground || from == Hold::kStopped) {
    note_shell_lines();
    bytes = presenter_.retake();
  }
  tty_.write_screen(bytes + switch_mouse());
  update_rescue();
}

// Keys typed ahead are the next reader's: they are not read to reach the
// answer behind them, and every row counts as the shell's.
void TerminalHold::note_shell_lines() {
  if (presenter_.retake_wants_shell_cursor() && tty_.raw() && !input_.pending()) ask_shell_cursor();
}

std::optional<CursorReport> TerminalHold::ask_shell_cursor() {
  const std::optional<CursorReport> at = input_.ask_cursor();
  presenter_.note_shell_cursor(at ? at->row - 1 : -1, at ? at->column - 1 : 0);
  return at;
}

void TerminalHold::decide_restore() {
  if (!restore_needed_ || restore_decided_) return;
  restore_decided_ = true;
  // Without a terminal to ask, or one whose terminfo entry names no alternate
  // screen, or one that shows it already, drawing stays on the screen shown:
  // cells given back are painted from what was read, or become blanks.
  const bool ask = !presenter_.alternate_in_use() && tty_.raw() && presenter_.caps().alternate_screen;
  presenter_.restore_will_follow(ask && alternate_screen_works());
}

bool TerminalHold::alternate_screen_works() {
  std::vector<CursorReport> answers = input_.ask(kAlternateScreenQuestion, 2);
  return answers.size() == 2 && answers[0].row == answers[1].row && answers[0].column == answers[1].column;
}

// --- Leaving ----------------------------------------------------------------------

void TerminalHold::leave_modes() {
  drain_mouse();
  if (tty_.front() == Front::kOurs) input_.settle();
  tty_.give_back();
  input_.set_signal_keys({});
}

void TerminalHold::yield_to_other_job() {
  // The other job has the terminal as it wants it: nothing is written or set.
  // Rows the program drew before are not printed again as lines.
  if (state_ == Hold::kDrawing || state_ == Hold::kStopped) lines_.all_shown();
  state_ = Hold::kBackground;
  mouse_on_ = false;  // another job's now: it gets the terminal as it is
  tty_.forget_modes();
  update_rescue();
}

void TerminalHold::hand_to_command() {
  if (gone_) return;
  if (drawing()) tty_.write_screen(mouse_off() + presenter_.hand_over());
  if (holds()) leave_modes();
  state_ = Hold::kCommand;
  update_rescue();
}

void TerminalHold::step_aside_for_stop() {
  if (gone_) return;
  if (drawing()) {
    // When the shell took the terminal first (a stop reaches the whole job
    // at once), it gets only what every terminal needs back: the main
    // screen, plain colours, the cursor shown.
    const std::string rescue = presenter_.rescue_bytes();
    const std::string bytes = presenter_.give_back_for_stop();
    tty_.write_screen(mouse_off() + (tty_.front() == Front::kOurs ? bytes : rescue));
  }
  if (holds()) leave_modes();
  state_ = Hold::kStopped;
  update_rescue();
}

void TerminalHold::notice_taken() {
  tty_.forget_modes();
  mouse_on_ = false;  // whatever the terminal does now, it is asked again when taken
  input_.set_signal_keys({});
  state_ = Hold::kStopped;
  update_rescue();
}

bool TerminalHold::resume() {
  const bool taken = holds() && tty_.modes_taken();
  if (taken) notice_taken();
  settle();
  return taken;
}

void TerminalHold::give_back() {
  if (drawing()) tty_.write_screen(mouse_off() + presenter_.hand_over());
  if (holds()) leave_modes();
  if (!gone_) state_ = Hold::kNotOurs;
  update_rescue();
}

void TerminalHold::give_back_interrupted() {
  if (drawing()) {
    const std::string rescue = presenter_.rescue_bytes();
    const std::string bytes = presenter_.give_back_interrupted();
    tty_.write_screen(mouse_off() + (tty_.front() == Front::kOurs ? bytes : rescue));
  }
  if (holds()) leave_modes();
  if (!gone_) state_ = Hold::kNotOurs;
  update_rescue();
}

void TerminalHold::lose() {
  if (gone_) return;
  lost_in_front_ = holds();
  gone_ = true;
  mouse_on_ = false;
  state_ = Hold::kNotOurs;
  tty_.forget();
  update_rescue();
}

void TerminalHold::show(const std::string& frame) {
  if (!drawing()) return;
  tty_.write_screen(switch_mouse() + frame);
  update_rescue();
}

void TerminalHold::update_rescue() {
  if (!holds()) {
    rescue::disarm();
    rescue_armed_ = false;
    return;
  }
  std::string bytes = drawing() ? (mouse_on_ ? kMouseOff : "") + presenter_.rescue_bytes() : std::string();
  if (rescue_armed_ && bytes == armed_rescue_) return;
  rescue::arm(tty_.screen_fd(), bytes, tty_.reply_fd(), tty_.modes_to_give_back());
  armed_rescue_ = std::move(bytes);
  rescue_armed_ = true;
}

}  // namespace kt
