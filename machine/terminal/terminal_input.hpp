// What the terminal sends, read from one descriptor: the keys, decoded as the
// PC's keyboard gives them, the answers to the cursor-position question, and
// the bytes typed ahead that nobody has read yet. Takes its descriptors as
// parameters, so it runs as well on a pty of a test as on the real terminal.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/terminal/key_decoder.hpp"

namespace kt {

class TerminalInput {
 public:
  // How long the terminal has to answer the cursor question.
  static constexpr int kCursorReplyMs = 200;

  // `in` carries what the terminal sends, `out` reaches the terminal (for the
  // question); -1 where there is none.
  TerminalInput(int in, int out) : in_(in), out_(out) {}

  int fd() const { return in_; }

  // Reads everything that has arrived, without waiting, and lets the decoder
  // decide what time has settled (a lone Esc). False when the terminal hung up.
  bool read_available();
  // Whether the terminal has sent something, waiting up to `timeout_ms`.
  bool wait_readable(int timeout_ms) const;
  // Milliseconds until the decoder can decide something on its own (a lone
  // Esc, a sequence cut short); nothing while no decision is pending.
  std::optional<int> decision_due_ms() const;

  bool has_key() const { return decoder_.has_key(); }
  uint16_t take_key() { return decoder_.take_key(); }
  // Keys that went down: those decoded, and those typed ahead but not read.
  uint32_t key_presses() const { return decoder_.keys_decoded() + typed_ahead_presses_; }

  // Looks at the bytes waiting unread (FIONREAD); counts a key press when
  // more have arrived since the last look. True when it counted one.
  bool note_typed_ahead();
  // Whether bytes wait unread since the last look.
  bool typed_ahead() const { return unread_seen_ > 0; }

  // Asks where the terminal's cursor is (CSI 6n) and waits up to
  // kCursorReplyMs for the answer; keys that arrive meanwhile are kept.
  // Nothing when no answer came in time: a late one is taken and dropped by
  // the next read or by drain_late_reply(), never delivered as keys.
  std::optional<CursorReport> ask_cursor();
  // Waits a short while for the answer to a question that went unanswered,
  // so that it does not reach whoever reads the terminal next.
  void drain_late_reply();

 private:
  bool read_once();

  int in_;
  int out_;
  KeyDecoder decoder_;
  bool reply_due_ = false;      // asked, not answered in time; may still come
  int unread_seen_ = 0;          // unread bytes at the last look
  uint32_t typed_ahead_presses_ = 0;
};

}  // namespace kt
