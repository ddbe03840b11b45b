// The terminal the program runs on: which descriptors carry keys, the screen
// and the terminal's replies; who is in front at it; raw mode and its undo;
// the size.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "machine/terminal/presenter.hpp"
#include "machine/terminal/terminal_input.hpp"

namespace kt {

// Who the terminal belongs to at the moment.
enum class Front : uint8_t {
  kOurs,      // this job is in front (or the terminal has no jobs: not the controlling one)
  kOtherJob,  // another job of the session is in front
  kGone,      // the terminal hung up
};

// The raw modes the program asks for.
struct RawModes {
  // Ctrl-C, Ctrl-\ and Ctrl-Z arrive as bytes (signal_keys() names them), for
  // a program that reads every key and acts on them in order; else they
  // stay the terminal's signals.
  bool signal_keys_as_bytes = false;
  // Output processing (a line feed also returns the carriage) as the user
  // had it; off while the presenter draws, which writes every carriage
  // return itself.
  bool output_processing = true;
};

class Tty {
 public:
  Tty() = default;
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;
  ~Tty() { close(); }

  // Finds the terminal. Keys come from standard input when it is a terminal.
  // The screen is standard output when it is a terminal, else /dev/tty when
  // it opens. The terminal's modes are set, and its replies read, on
  // standard input when it is a terminal, else on /dev/tty. A terminal that
  // cannot show a screen (`show_screen` false) is used only for keys, from
  // standard input.
  void open(bool show_screen);
  // The same with the descriptors given (-1: none), for tests; none is closed here.
  void use(int keyboard_fd, int screen_fd, int control_fd);
  // Closes what open() opened, after giving the modes back; safe twice.
  void close();
  // The terminal went away: nothing is set or given back there any more,
  // and its descriptors are not used.
  void forget();

  int keyboard_fd() const { return keyboard_; }  // -1: keys come from nowhere
  int screen_fd() const { return screen_; }      // -1: nothing is shown
  int reply_fd() const { return control_; }      // -1: no terminal at all
  // Keys come from the terminal that shows the screen (so a click on it
  // reaches the program), decided when the descriptors are set.
  bool keys_from_screen() const { return keys_from_screen_; }

  Front front() const;

  // Sets raw mode: no line editing, no echo, no flow control, eight-bit
  // bytes, each byte readable at once. The first time after give_back()
  // the modes found are kept to be given back, unless another copy of these
  // programs holds the terminal in its raw modes: then they are used as
  // they are, and that copy gives the terminal back. False when there is
  // no terminal or it refuses.
  bool set_raw(RawModes modes);
  // Puts back the modes found (with SIGTTOU held back, so that a job that
  // lost the terminal meanwhile does not stop); nothing when not raw or the
  // modes were another copy's.
  void give_back();
  bool raw() const { return raw_; }
  // The modes are someone else's now (set by the shell, or by the copy they
  // were borrowed from): there is nothing to give back.
  void forget_modes() { raw_ = borrowed_ = false; }
  // Raw, yet the terminal's modes are no longer those of a copy of these
  // programs: someone else set them (the shell, after a stop that the
  // program did not see), or the copy they were borrowed from gave them back.
  bool modes_taken() const;
  // The modes were found in another copy's hands.
  bool borrowed() const { return borrowed_; }
  // The terminal's own signal characters, when its modes raised signals.
  SignalKeys signal_keys() const;
  // The modes to give back, for a last-resort restore; nothing when there
  // are none to give back.
  const termios* modes_to_give_back() const { return raw_ && !borrowed_ ? &found_ : nullptr; }

  // The screen's size; 80 x 25 when it cannot be told.
  TerminalSize size() const;
  // Writes all of `bytes` to the screen; a terminal gone away is ignored.
  void write_screen(const std::string& bytes) const;

 private:
  int keyboard_ = -1;
  int screen_ = -1;
  int control_ = -1;
  int opened_ = -1;  // /dev/tty, when this opened it
  bool keys_from_screen_ = false;
  // The program's process group, which it never leaves: the job a shell made it.
  pid_t group_ = getpgrp();
  bool raw_ = false;
  bool borrowed_ = false;
  termios found_{};
};

// Makes `group` the foreground process group of the terminal `fd`, with
// SIGTTOU held back (a job that is not in front may hand the terminal on
// too). False when the terminal refuses.
bool set_foreground_group(int fd, pid_t group);

}  // namespace kt
