// The terminal the program runs on: which descriptors carry keys, the screen
// and the terminal's replies; raw mode and its undo; the size.
#pragma once

#include <termios.h>

#include <string>

#include "machine/terminal/presenter.hpp"
#include "machine/terminal/terminal_input.hpp"

namespace kt {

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
  // Closes what open() opened; safe twice.
  void close();

  int keyboard_fd() const { return keyboard_; }  // -1: keys come from nowhere
  int screen_fd() const { return screen_; }      // -1: nothing is shown
  int reply_fd() const { return control_; }      // -1: no terminal at all

  // Whether this process's group is the terminal's foreground job, so that it
  // may set the terminal's modes and read from it. A terminal that is not the
  // controlling one has no jobs: it counts as ours.
  bool foreground() const;

  // Raw mode: no line editing, no echo, no flow control, CR arrives as CR,
  // eight-bit bytes. Ctrl-C, Ctrl-\ and Ctrl-Z raise their signals, unless
  // `signal_keys_as_bytes`: then they arrive as bytes (signal_keys() names
  // them), for a program that reads every key to act on them in order. The
  // modes found the first time are kept for leave_raw(). False when there is
  // no terminal, it refuses, or it belongs to another job.
  bool enter_raw(bool signal_keys_as_bytes);
  // Puts back the modes found; nothing when not in raw mode, so safe twice.
  // Input typed ahead stays for whoever reads next.
  void leave_raw();
  bool raw() const { return raw_; }
  // The terminal's own signal characters, when its modes raised signals.
  SignalKeys signal_keys() const;
  // The modes found, for a last-resort restore; nothing before they are known.
  const termios* original_modes() const { return saved_ ? &original_ : nullptr; }

  // The screen's size; 80 x 25 when it cannot be told.
  TerminalSize size() const;
  // Writes all of `bytes` to the screen; a terminal gone away is ignored.
  void write_screen(const std::string& bytes) const;

 private:
  int keyboard_ = -1;
  int screen_ = -1;
  int control_ = -1;
  int opened_ = -1;  // /dev/tty, when this opened it
  bool raw_ = false;
  bool saved_ = false;
  termios original_{};
};

}  // namespace kt
