// Turns the bytes a terminal sends into PC keys: scan code << 8 | character,
// as the BIOS keyboard service gives them. Cursor and function keys become
// their PC scan codes with character 0 (arrows with Ctrl or Alt the PC's
// codes for those); UTF-8 becomes code page 437; mouse reports become mouse
// events, never keys; every other escape sequence, complete or cut short, is
// swallowed whole.
//
// Time is an input: a lone Esc is told from the start of a sequence only when
// its delay (kLoneEscMs unless told) passes without a further byte, and a
// sequence cut short is dropped after a longer stall, so callers pass the
// clock with every byte and call tick() when deadline() comes.
#pragma once

#include <cstdint>
#include <algorithm>
#include <deque>
#include <optional>
#include <string>

#include "machine/hosted/utf8.hpp"
#include "machine/machine.hpp"

namespace kt {

// A cursor-position report (CSI row ; column R), 1-based as the terminal sends it.
struct CursorReport {
  int row;
  int column;
};

// How long a lone Esc is waited for: `escdelay` (the ESCDELAY variable, in
// milliseconds, as curses programs take it) when it holds a number; else
// longer in a remote session, whose link may split a sequence; else
// KeyDecoder::kLoneEscMs.
uint64_t lone_esc_delay(const char* escdelay, bool remote_session);

class KeyDecoder {
 public:
  // A lone Esc is a key once this long passes without the rest of a sequence:
  // short enough that the program ends within 25 ms of an Esc, long enough
  // for a local terminal to send a sequence in one piece. Slow links need longer.
  static constexpr uint64_t kLoneEscMs = 20;
  // A sequence under way is dropped after this long without its end (or twice
  // the Esc delay, when that is longer).
  static constexpr uint64_t kStalledMs = 100;
  // In a remote session (SSH), a sequence may arrive in pieces this far apart.
  static constexpr uint64_t kRemoteLoneEscMs = 200;
  // ESCDELAY beyond this is taken as this.
  static constexpr uint64_t kLongestLoneEscMs = 10000;

  explicit KeyDecoder(uint64_t lone_esc_ms = kLoneEscMs)
      : lone_esc_ms_(lone_esc_ms), stalled_ms_(std::max(kStalledMs, 2 * lone_esc_ms)) {}

  uint64_t stalled_ms() const { return stalled_ms_; }
  // How long after a lone Esc was decided the rest of its sequence may still
  // come: on a link that may split one (an Esc delay longer than a local
  // terminal's), as long as a stalled sequence is waited for; none on a local
  // terminal, which sends a sequence in one piece.
  uint64_t split_tail_ms() const { return lone_esc_ms_ > kLoneEscMs ? stalled_ms_ - lone_esc_ms_ : 0; }

  void feed(uint8_t byte, uint64_t now_ms);
  // Decides what waits for time: a lone Esc, a sequence or a character cut short.
  void tick(uint64_t now_ms);
  // When tick() can next decide something; nothing while no byte is pending.
  std::optional<uint64_t> deadline() const;
  // Whether a sequence or a character is under way.
  bool in_sequence() const { return state_ != State::kGround; }
  // When time last decided that an Esc stood alone: the rest of a sequence
  // split by a slow link may still come after it.
  std::optional<uint64_t> lone_esc_decided_ms() const { return lone_esc_decided_ms_; }

  bool has_key() const { return !keys_.empty(); }
  uint16_t take_key();
  // Keys decoded so far, taken or not.
  uint32_t keys_decoded() const { return decoded_; }
  // The oldest cursor-position report not taken yet, once.
  std::optional<CursorReport> take_cursor_report();

  // Mouse reports in SGR form (CSI < button ; column ; row M or m) are always
  // told apart. The older X10 form (CSI M and three bytes, from terminals
  // without the SGR form) looks like a key's sequence followed by keys: it
  // is taken as a report only once reporting may have been switched on.
  void expect_x10_mouse() { x10_expected_ = true; }
  // Inside the three bytes of an X10 report, which may be any byte values.
  bool in_x10_report() const { return state_ == State::kX10Mouse; }
  bool has_mouse_event() const { return !mouse_events_.empty(); }
  // Mouse reports decoded so far, presses and motion included.
  uint32_t mouse_reports() const { return mouse_reports_; }
  // A button went down and has not come up yet: its release is to come.
  bool button_held() const { return pressed_ >= 0; }
  // The oldest click or wheel step not taken yet (presses and motion are
  // not events: a click is the button let go).
  MouseEvent take_mouse_event();

 private:
  enum class State : uint8_t {
    kGround,
    kUtf8,
    kEscape,
    kCsi,
    kSs3,
    kLinuxFunction,  // ESC [ [ : the Linux console's F1-F5 follow
    kString,         // OSC, DCS, SOS, PM, APC: up to BEL or ESC '\'
    kStringEscape,
    kX10Mouse,       // CSI M: button, column and row follow, a byte each
  };

  void ground(uint8_t byte);
  void utf8(uint8_t byte);
  void escape(uint8_t byte);
  void csi(uint8_t byte);
  void ss3(uint8_t byte);
  void linux_function(uint8_t byte);
  void string(uint8_t byte);
  void string_escape(uint8_t byte);
  void x10_mouse(uint8_t byte);
  void dispatch(uint8_t byte);

  void start_sequence(State state, bool alt);
  void finish_csi(uint8_t final_byte);
  void finish_ss3(uint8_t final_byte);
  // The numeric parameters collected so far: the first, the second; -1 when absent.
  int parameter(int index) const;
  // A mouse report: `button` as both forms number it (0-2 the buttons, 3 a
  // release in X10 form, +32 motion, +64 the wheel), 1-based cell; `release`
  // in SGR form (final byte m).
  void mouse_report(int button, int column, int row, bool release);

  void push(uint16_t key);
  void push_ascii(uint8_t ch);
  void push_character(char32_t ch);
  void push_extended(uint8_t scan) { push(static_cast<uint16_t>(scan << 8)); }
  // A character that has no code page 437 form, or malformed UTF-8.
  void push_unknown() { push('?'); }

  uint64_t lone_esc_ms_;
  uint64_t stalled_ms_;
  State state_ = State::kGround;
  uint64_t last_byte_ms_ = 0;
  std::optional<uint64_t> lone_esc_decided_ms_;
  std::string parameters_;  // parameter bytes of the sequence under way
  bool plain_ = true;       // no intermediate bytes
  char private_ = 0;        // the private marker (< = > ?) that opened the parameters; 0 when none
  bool alt_ = false;        // an Esc came before the Esc under way
  int sequence_modifiers_ = 0;  // Alt, when an Esc came before the sequence
  Utf8Decoder utf8_;
  std::deque<uint16_t> keys_;
  uint32_t decoded_ = 0;
  std::deque<CursorReport> reports_;
  bool x10_expected_ = false;
  uint8_t x10_bytes_[3] = {};
  int x10_count_ = 0;
  int pressed_ = -1;  // the button an X10 release lets go: the last one pressed
  std::deque<MouseEvent> mouse_events_;
  uint32_t mouse_reports_ = 0;
};

}  // namespace kt
