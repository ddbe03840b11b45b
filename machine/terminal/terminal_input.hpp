// What the terminal sends, read from one descriptor: the keys, decoded as the
// PC's keyboard gives them, the mouse's clicks and wheel steps, the answers
// to the cursor-position question, and the bytes typed ahead that nobody has
// read yet. Takes its descriptors and
// its clock as parameters, so it runs as well on a pty of a test, on the
// test's time, as on the real terminal.
//
// Only what is needed is read: a key is read a byte at a time, and reading
// stops once it is whole, so the bytes typed after it stay in the terminal
// for the command or the shell that reads next.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/terminal/key_decoder.hpp"

namespace kt {

// The terminal's interrupt, quit and suspend characters (-1: none), for
// when the terminal passes them on as bytes instead of raising the signals.
struct SignalKeys {
  int interrupt = -1;
  int quit = -1;
  int suspend = -1;
};

// The time the input goes by, and its one way of waiting for it.
class InputClock {
 public:
  virtual uint64_t now_ms() = 0;
  // Until `fd` has something to read (true) or `timeout_ms` have passed on
  // this clock (false).
  virtual bool wait_readable(int fd, int timeout_ms) = 0;

 protected:
  ~InputClock() = default;
};

// The monotonic clock, and poll().
InputClock& system_input_clock();

class TerminalInput {
 public:
  // How long the terminal has to answer a question: a slow link takes a while.
  static constexpr int kReplyMs = 1000;
  // Before a hand-over: how much longer an answer that did not come in time
  // is waited for.
  static constexpr int kLateReplyMs = 500;
  // Reports may still be on their way this long after the last one came:
  // a double click's second click comes within it.
  static constexpr uint64_t kMouseInFlightMs = 500;

  // `in` carries what the terminal sends, `out` reaches the terminal (for the
  // questions); -1 where there is none.
  TerminalInput(int in, int out, uint64_t lone_esc_ms = KeyDecoder::kLoneEscMs,
                InputClock& clock = system_input_clock())
      : in_(in), out_(out), clock_(&clock), decoder_(lone_esc_ms) {}

  int fd() const { return in_; }

  // From now on the bytes of `keys` are signals, not keys (take_signal()).
  void set_signal_keys(const SignalKeys& keys) { signal_keys_ = keys; }

  // Reads, a byte at a time without waiting, until a key is whole (or a
  // mouse event, while they are wanted), a signal key comes or nothing more
  // has arrived; lets the decoder decide what time has settled (a lone Esc).
  // False when the terminal hung up.
  bool read_key();
  // The signal whose key was read (SIGINT, SIGQUIT, SIGTSTP), once; 0 when none.
  int take_signal();
  // Whether the terminal has sent something, waiting up to `timeout_ms`.
  bool wait_readable(int timeout_ms) const;
  // Milliseconds until the decoder can decide something on its own (a lone
  // Esc, a sequence cut short); nothing while no decision is pending.
  std::optional<int> decision_due_ms() const;

  bool has_key() const { return decoder_.has_key(); }
  uint16_t take_key() { return decoder_.take_key(); }

  // Mouse events are kept from now on (the terminal reports them, or may);
  // else those that come are dropped.
  void want_mouse(bool wanted);
  bool has_mouse_event() const { return decoder_.has_mouse_event(); }
  MouseEvent take_mouse_event() { return decoder_.take_mouse_event(); }
  // The terminal has just been told to stop reporting the mouse: reports it
  // sent before may still be on their way when the mouse was in use a
  // moment ago (a double click's second click, a slow link's), or a button
  // is held. Then asks where the cursor is, whose answer comes behind them,
  // and reads up to it, dropping every report (keys that come meanwhile are
  // kept); else reads nothing, and keys typed ahead stay for the next reader.
  void drain_mouse();
  // Keys that went down: those decoded, and those typed ahead but not read.
  uint32_t key_presses() const { return decoder_.keys_decoded() + typed_ahead_presses_; }

  // Looks at the bytes waiting unread (FIONREAD); counts a key press when
  // more have arrived since the last look. True when it counted one.
  bool note_typed_ahead();
  // Whether bytes waited unread at the last look.
  bool typed_ahead() const { return unread_seen_ > 0; }
  // Whether bytes wait unread now.
  bool pending() const { return unread() > 0; }

  // Writes `question` and waits up to kReplyMs for `answers` cursor-position
  // reports (CSI row ; column R), in the order they come; keys that arrive
  // meanwhile are kept. Answers that do not come in time are read and dropped
  // when they come (or by settle()), never delivered as keys.
  std::vector<CursorReport> ask(std::string_view question, size_t answers);
  // Where the terminal's cursor is (CSI 6n), when it answers in time.
  std::optional<CursorReport> ask_cursor();

  // Before the terminal goes to someone else (the shell, a command): reads
  // an answer still due and the rest of a sequence under way, and the rest
  // of a sequence that a slow link split after an Esc that was taken alone,
  // as far as it has come, so that none of them reaches the next reader.
  void settle();

 private:
  int unread() const;
  // Reads one byte and hands it on; false when the terminal hung up or nothing came.
  bool read_byte();
  void drop_reports();
  // Drops mouse events nobody wants.
  void drop_unwanted_mouse();
  // A byte after an Esc that time took alone, while the rest of a sequence
  // could still be coming: the sequence goes on, and is swallowed.
  bool continues_split_sequence(uint8_t byte, uint64_t now) const;
  // Whether the rest of a sequence split after a lone Esc may still come.
  bool split_tail_possible(uint64_t now) const;

  int in_;
  int out_;
  InputClock* clock_;
  KeyDecoder decoder_;
  SignalKeys signal_keys_;
  int signal_ = 0;
  bool mouse_wanted_ = false;
  uint32_t mouse_reports_seen_ = 0;
  uint64_t last_mouse_ms_ = 0;  // when the latest mouse report came
  uint64_t continued_after_ = 0;  // the lone Esc whose split sequence was taken up
  size_t replies_due_ = 0;  // asked, not answered in time; may still come
  int unread_seen_ = 0;     // unread bytes at the last look
  uint32_t typed_ahead_presses_ = 0;
};

}  // namespace kt
