// How the program holds its terminal: one state, and one verb for each way
// from one state to another.
//
// The terminal is shared: with the shell and its other jobs, with the
// command tamsel runs, and with another copy of these programs in the same
// pipeline. The program takes it only while its job is in front, and only
// when it needs it: to draw (raw, output processing off), or for keys alone
// (raw input, output processing on). Each hand-back puts back the modes the
// terminal was found in, and the screen as far as the transition calls for.
//
//   state         terminal modes          screen
//   not ours      untouched               nothing drawn
//   background    untouched (another job in front)
//                                         nothing drawn; printed lines come
//                                         out as plain text
//   plain lines   raw input, output on    nothing drawn
//   drawing       raw                     the presenter's picture
//   command       as found                the picture left for the command
//   stopped       as found                the shell's screen given back
//
// While the program draws and wants the mouse (a menu that takes clicks),
// the terminal reports it; every way out of drawing switches that off first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/terminal/background_lines.hpp"
#include "machine/terminal/presenter.hpp"
#include "machine/terminal/terminal_input.hpp"
#include "machine/terminal/tty.hpp"

namespace kt {

enum class Hold : uint8_t {
  kNotOurs,     // nothing taken: nothing needed yet, no terminal, or it went away
  kBackground,  // another job is in front
  kPlainLines,  // in front, for keys alone: nothing is drawn
  kDrawing,     // in front, drawing the adapter
  kCommand,     // handed to the command tamsel runs
  kStopped,     // handed back to the shell for a stop, or found taken back
                // (a stop the program did not see; the copy it borrowed the
                // modes from gave them back)
};

// What the program does with the terminal's keys; each use includes the one before.
enum class KeyUse : uint8_t {
  kNone,     // keys are not looked at
  kPresses,  // key presses are counted, nothing is read (a pause): the signal keys stay signals
  kRead,     // keys are read, the signal keys among them, each acting in its turn
};

class TerminalHold {
 public:
  // The presenter and the lines printed in the background are used where
  // the terminal shows a screen.
  TerminalHold(Tty& tty, TerminalInput& input, Presenter& presenter, BackgroundLines& lines)
      : tty_(tty), input_(input), presenter_(presenter), lines_(lines) {}

  Hold state() const { return state_; }
  bool holds() const { return state_ == Hold::kPlainLines || state_ == Hold::kDrawing; }
  bool drawing() const { return state_ == Hold::kDrawing; }
  // The terminal hung up: it is never taken again.
  bool gone() const { return gone_; }
  // It hung up while the program held it (its job in front).
  bool lost_in_front() const { return lost_in_front_; }
  // Keys can be read from the terminal now.
  bool reads_keys() const { return holds() && tty_.keyboard_fd() >= 0; }
  // Whether the hold must look from time to time for a change that sends no
  // signal: its job coming to the front (a shell's fg continues no running
  // job), or the copy it borrowed the modes from giving them back.
  bool watches() const;

  // What the program needs of the terminal, once it is in front; each need
  // stays. settle() takes what they call for.
  void need_keys(KeyUse use);
  KeyUse key_use() const { return key_use_; }
  void need_drawing();
  bool drawing_needed() const { return drawing_needed_; }
  // The program will put the screen back at the end (korvel's /R): drawing
  // goes where that can be exact, which is decided when the terminal is
  // taken for drawing (now, if it is held for drawing already).
  void need_restore();
  // The program takes clicks from now on (true) or no longer (false): the
  // terminal reports the mouse while the program draws and reads its keys
  // from the terminal it draws on.
  void need_mouse(bool wanted);
  bool mouse_reported() const { return mouse_on_; }

  // Moves to the state that the situation calls for: the terminal taken
  // when its job is in front and something is needed, left alone when
  // another job is in front, lost when it hung up. Also notices modes
  // taken back by the copy they were borrowed from.
  void settle();

  // The transitions at the program's own events.
  // Drawing, plain lines -> command: the picture stays, the modes as found.
  void hand_to_command();
  // Command -> the state the situation calls for, after the command.
  void take_back_from_command() { settle(); }
  // Drawing, plain lines -> stopped: before the program stops itself.
  void step_aside_for_stop();
  // After SIGCONT: a hold whose modes someone else set is found stopped
  // (a SIGSTOP the program did not see); then the state the situation
  // calls for, with the picture painted again.
  // True when it found the terminal taken: the program was stopped.
  bool resume();
  // Any -> not ours, at the end: the picture stays, the modes as found.
  void give_back();
  // Any -> not ours, when a signal ends the program: the screen given back
  // where it was to be put back.
  void give_back_interrupted();
  // Any -> not ours for good: the terminal hung up. Nothing is written or
  // set there any more.
  void lose();

  // Asks the terminal where its cursor is, which is where the shell's lines
  // end, and tells the presenter; nothing when it does not answer in time.
  std::optional<CursorReport> ask_shell_cursor();

  // Writes a frame of the presenter while drawing, and keeps the crash
  // rescue up to date.
  void show(const std::string& frame);

 private:
  // Not ours, background, stopped, command -> plain lines.
  void take_for_plain_lines();
  // Any but gone -> drawing; repainted when coming back from the background
  // or a stop.
  void take_for_drawing();
  // Any -> background: another job is in front; nothing is touched.
  void yield_to_other_job();
  // Drawing, plain lines -> stopped, without a word to the terminal: its
  // modes were set by someone else.
  void notice_taken();

  Hold wanted() const;
  RawModes raw_modes() const;
  void set_modes();
  // The modes as found, input the next reader must not get, read.
  void leave_modes();
  // Where the shell's lines of the meantime end, for a retake's clear.
  void note_shell_lines();
  void decide_restore();
  bool alternate_screen_works();
  // The bytes that switch the terminal's mouse reporting to what the state
  // calls for; none when it is so already.
  std::string switch_mouse();
  // The bytes that switch the reporting off, when it is on; once they are
  // written, drain_mouse() reads what the terminal reported before.
  std::string mouse_off();
  void drain_mouse();
  void update_rescue();

  Tty& tty_;
  TerminalInput& input_;
  Presenter& presenter_;
  BackgroundLines& lines_;
  Hold state_ = Hold::kNotOurs;
  bool gone_ = false;
  bool lost_in_front_ = false;
  KeyUse key_use_ = KeyUse::kNone;
  bool drawing_needed_ = false;
  bool restore_needed_ = false;
  bool restore_decided_ = false;
  bool mouse_wanted_ = false;
  bool mouse_on_ = false;  // the terminal was asked to report the mouse
  bool mouse_drain_due_ = false;
  bool rescue_armed_ = false;
  std::string armed_rescue_;
};

}  // namespace kt
