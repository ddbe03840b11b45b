#include "machine/terminal/key_decoder.hpp"

#include <array>

#include "machine/hosted/cp437.hpp"
#include "machine/pc_keys.hpp"

namespace kt {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kBel = 0x07;
constexpr size_t kMaxParameterBytes = 32;

// PC scan codes of the keys that arrive as escape sequences.
namespace scan {
constexpr uint8_t kUp = pc_keys::kUp.plain, kDown = pc_keys::kDown.plain;
constexpr uint8_t kLeft = pc_keys::kLeft.plain, kRight = pc_keys::kRight.plain;
constexpr uint8_t kHome = pc_keys::kHome.plain, kEnd = pc_keys::kEnd.plain;
constexpr uint8_t kPageUp = pc_keys::kPageUp.plain, kPageDown = pc_keys::kPageDown.plain;
constexpr uint8_t kInsert = pc_keys::kInsert.plain, kDelete = pc_keys::kDelete.plain;
constexpr uint8_t kF1 = pc_keys::kF1.plain, kF6 = pc_keys::kF1.plain + 5;
constexpr uint8_t kF11 = pc_keys::kF11.plain, kF12 = pc_keys::kF11.plain + 1;
using pc_keys::kBackspace, pc_keys::kEnter, pc_keys::kEscape, pc_keys::kTab;
}  // namespace scan

// The modifiers of a key as xterm numbers them (the parameter less one):
// Shift is 1, which leaves an arrow the arrow.
constexpr int kAlt = 2, kCtrl = 4, kMeta = 8;

// An arrow with Ctrl or Alt has a code of its own on the PC, which no
// program takes for the arrow; Shift leaves it the arrow. Other keys keep
// their code.
uint8_t with_modifiers(uint8_t scan, int modifiers) {
  for (const pc_keys::Extended& arrow : {pc_keys::kUp, pc_keys::kDown, pc_keys::kLeft, pc_keys::kRight}) {
    if (arrow.plain != scan) continue;
    if (modifiers & (kAlt | kMeta)) return arrow.alt;
    if (modifiers & kCtrl) return arrow.ctrl;
  }
  return scan;
}

// The modifiers a parameter gives (xterm's 1 + bits), none when absent.
int modifiers_of(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

// The scan code of every ASCII character on a US keyboard (shifted or
// control forms share their key's code); 0 where no key gives it.
constexpr std::array<uint8_t, 128> make_ascii_scan_codes() {
  std::array<uint8_t, 128> codes{};
  constexpr const char* kRows[] = {
      "1234567890-=",  // scan 02h-0Dh
      "qwertyuiop[]",  // 10h-1Bh
      "asdfghjkl;'`",  // 1Eh-29h
      "\\zxcvbnm,./",  // 2Bh-35h
  };
  constexpr const char* kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  constexpr uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2B};
  for (int row = 0; row < 4; ++row) {
    for (int i = 0; kRows[row][i] != 0; ++i) {
      uint8_t code = static_cast<uint8_t>(kFirst[row] + i);
      codes[static_cast<uint8_t>(kRows[row][i])] = code;
      codes[static_cast<uint8_t>(kShifted[row][i])] = code;
    }
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) codes[static_cast<uint8_t>(letter - 0x60)] = codes[static_cast<uint8_t>(letter)];
  codes[' '] = pc_keys::kSpace;
  codes[0x00] = 0x03;  // Ctrl-@ is Ctrl-2
  codes[0x1C] = 0x2B;  // Ctrl-backslash
  codes[0x1D] = 0x1B;  // Ctrl-]
  codes[0x1E] = 0x07;  // Ctrl-^ is Ctrl-6
  codes[0x1F] = 0x0C;  // Ctrl-_ is Ctrl-minus
  codes['\t'] = scan::kTab;
  codes['\r'] = scan::kEnter;
  codes['\b'] = scan::kBackspace;
  codes[kEsc] = scan::kEscape;
  return codes;
}

constexpr std::array<uint8_t, 128> kAsciiScan = make_ascii_scan_codes();

// The key of ESC [ n ~ (and the rxvt forms ending in ^ $ @), 0 when none.
uint8_t tilde_key(int number) {
  switch (number) {
    case 1: case 7: return scan::kHome;
    case 2: return scan::kInsert;
    case 3: return scan::kDelete;
    case 4: case 8: return scan::kEnd;
    case 5: return scan::kPageUp;
    case 6: return scan::kPageDown;
    case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(scan::kF1 + number - 11);
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(scan::kF6 + number - 17);
    case 23: return scan::kF11;
    case 24: return scan::kF12;
    default: return 0;
  }
}

// The key of a final byte that means the same after CSI and SS3, 0 when none.
// Lower-case a-d are rxvt's modified arrows.
uint8_t cursor_key(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': case 'a': return scan::kUp;
    case 'B': case 'b': return scan::kDown;
    case 'C': case 'c': return scan::kRight;
    case 'D': case 'd': return scan::kLeft;
    case 'H': return scan::kHome;
    case 'F': return scan::kEnd;
    case 'P': case 'Q': case 'S': return static_cast<uint8_t>(scan::kF1 + final_byte - 'P');
    default: return 0;
  }
}

bool is_parameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool is_final(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// Mouse report buttons: the low two bits name the button, and flags say how.
constexpr int kButtonBits = 3, kX10Release = 3, kMotion = 32, kWheel = 64, kMoreButtons = 128;
constexpr int kExtraButton = 4;  // any of buttons 8 to 11
// X10 form sends each number plus 32 in one byte.
constexpr int kX10Offset = 32;

uint8_t cell_index(int one_based) { return static_cast<uint8_t>(std::clamp(one_based - 1, 0, 255)); }

}  // namespace

uint64_t lone_esc_delay(const char* escdelay, bool remote_session) {
  if (escdelay && *escdelay) {
    uint64_t ms = 0;
    const char* p = escdelay;
    for (; *p >= '0' && *p <= '9'; ++p) ms = std::min(ms * 10 + static_cast<uint64_t>(*p - '0'), KeyDecoder::kLongestLoneEscMs);
    if (*p == 0) return ms;
  }
  return remote_session ? KeyDecoder::kRemoteLoneEscMs : KeyDecoder::kLoneEscMs;
}

void KeyDecoder::feed(uint8_t byte, uint64_t now_ms) {
  tick(now_ms);
  last_byte_ms_ = now_ms;
  dispatch(byte);
}

void KeyDecoder::dispatch(uint8_t byte) {
  switch (state_) {
    case State::kGround: ground(byte); break;
    case State::kUtf8: utf8(byte); break;
    case State::kEscape: escape(byte); break;
    case State::kCsi: csi(byte); break;
    case State::kSs3: ss3(byte); break;
    case State::kLinuxFunction: linux_function(byte); break;
    case State::kString: string(byte); break;
    case State::kStringEscape: string_escape(byte); break;
    case State::kX10Mouse: x10_mouse(byte); break;
  }
}

void KeyDecoder::tick(uint64_t now_ms) {
  std::optional<uint64_t> due = deadline();
  if (!due || now_ms < *due) return;
  if (state_ == State::kEscape) {
    if (alt_) push_ascii(kEsc);  // two Escs, each alone
    alt_ = false;
    push_ascii(kEsc);
    lone_esc_decided_ms_ = now_ms;
  }
  if (state_ == State::kUtf8) {
    utf8_.reset();
    push_unknown();
  }
  state_ = State::kGround;
}

std::optional<uint64_t> KeyDecoder::deadline() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_ms_ + (state_ == State::kEscape ? lone_esc_ms_ : stalled_ms_);
}

uint16_t KeyDecoder::take_key() {
  uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

MouseEvent KeyDecoder::take_mouse_event() {
  MouseEvent event = mouse_events_.front();
  mouse_events_.pop_front();
  return event;
}

std::optional<CursorReport> KeyDecoder::take_cursor_report() {
  if (reports_.empty()) return std::nullopt;
  CursorReport report = reports_.front();
  reports_.pop_front();
  return report;
}

void KeyDecoder::push(uint16_t key) {
  keys_.push_back(key);
  ++decoded_;
}

void KeyDecoder::push_ascii(uint8_t ch) {
  if (ch == '\n') ch = '\r';       // Enter, whether the terminal sends CR or LF
  if (ch == 0x7F) ch = '\b';       // the Backspace key of most terminals
  if (ch == 0) {
    push_extended(kAsciiScan[0]);  // Ctrl-@ is an extended key on a PC
    return;
  }
  push(static_cast<uint16_t>(kAsciiScan[ch] << 8 | ch));
}

void KeyDecoder::push_character(char32_t ch) {
  if (ch < 0x80) {
    push_ascii(static_cast<uint8_t>(ch));
    return;
  }
  push(cp437_from_unicode(ch));
}

void KeyDecoder::ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    return;
  }
  if (byte < 0x80) {
    push_ascii(byte);
    return;
  }
  utf8(byte);
}

void KeyDecoder::utf8(uint8_t byte) {
  switch (utf8_.push(byte)) {
    case Utf8Decoder::Result::kIncomplete:
      state_ = State::kUtf8;
      return;
    case Utf8Decoder::Result::kComplete:
      state_ = State::kGround;
      push_character(utf8_.value());
      return;
    case Utf8Decoder::Result::kMalformed:
      state_ = State::kGround;
      push_unknown();
      return;
    case Utf8Decoder::Result::kMalformedRedo:
      state_ = State::kGround;
      push_unknown();
      ground(byte);
      return;
  }
}

void KeyDecoder::start_sequence(State state, bool alt) {
  state_ = state;
  parameters_.clear();
  plain_ = true;
  private_ = 0;
  sequence_modifiers_ = alt ? kAlt : 0;
}

void KeyDecoder::escape(uint8_t byte) {
  if (byte == kEsc) {
    // A second Esc: Alt with the key whose sequence follows (as rxvt sends
    // it), or two Escs. A third one makes the first a key of its own.
    if (alt_) push_ascii(kEsc);
    alt_ = true;
    return;
  }
  const bool alt = alt_;
  alt_ = false;
  if (byte == '[' || byte == 'O') {
    start_sequence(byte == '[' ? State::kCsi : State::kSs3, alt);
    return;
  }
  if (alt) push_ascii(kEsc);  // the first Esc was a key of its own
  switch (byte) {
    case ']': case 'P': case 'X': case '^': case '_': state_ = State::kString; return;
    default: break;
  }
  state_ = State::kGround;
  if (byte >= 0x80) {
    ground(byte);  // Alt with a character beyond ASCII: the character alone
    return;
  }
  // Alt with a letter or a digit: the PC gives the key's scan code and character 0.
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) push_extended(kAsciiScan[byte]);
  if (byte >= '1' && byte <= '9') push_extended(static_cast<uint8_t>(pc_keys::kAltDigit1 + byte - '1'));
  if (byte == '0') push_extended(pc_keys::kAltDigit0);
  // Any other pair is swallowed.
}

void KeyDecoder::csi(uint8_t byte) {
  if (is_parameter(byte)) {
    if (parameters_.empty() && byte >= '<') private_ = static_cast<char>(byte);
    if (parameters_.size() < kMaxParameterBytes) parameters_ += static_cast<char>(byte);
  } else if (is_intermediate(byte)) {
    plain_ = false;
  } else if (is_final(byte)) {
    state_ = State::kGround;
    finish_csi(byte);
  } else if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == kCan || byte == kSub) {
    state_ = State::kGround;
  }
  // Other bytes inside a sequence are dropped with it.
}

void KeyDecoder::ss3(uint8_t byte) {
  if (is_parameter(byte)) {
    if (parameters_.size() < kMaxParameterBytes) parameters_ += static_cast<char>(byte);
  } else if (is_final(byte)) {
    state_ = State::kGround;
    finish_ss3(byte);
  } else if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == kCan || byte == kSub) {
    state_ = State::kGround;
  }
}

void KeyDecoder::linux_function(uint8_t byte) {
  state_ = State::kGround;
  if (byte >= 'A' && byte <= 'E') push_extended(static_cast<uint8_t>(scan::kF1 + byte - 'A'));
  else if (byte == kEsc) state_ = State::kEscape;
}

void KeyDecoder::string(uint8_t byte) {
  if (byte == kBel || byte == kCan || byte == kSub) state_ = State::kGround;
  else if (byte == kEsc) state_ = State::kStringEscape;
}

void KeyDecoder::string_escape(uint8_t byte) {
  if (byte == '\\') {
    state_ = State::kGround;
    return;
  }
  // The string was cut short; this Esc begins something new.
  state_ = State::kEscape;
  escape(byte);
}

int KeyDecoder::parameter(int index) const {
  int value = -1;
  int at = 0;
  for (char c : parameters_) {
    if (c == ';') {
      if (at == index) return value;
      ++at;
      value = -1;
    } else if (at == index && c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 99999) value = 99999;
    }
  }
  return at == index ? value : -1;
}

void KeyDecoder::finish_csi(uint8_t final_byte) {
  if (!plain_) return;
  const bool sgr_mouse = private_ == '<' && (final_byte == 'M' || final_byte == 'm');
  const bool x10_report = private_ == 0 && final_byte == 'M' && parameters_.empty() && x10_expected_;
  const bool cursor_report = private_ == 0 && final_byte == 'R';
  // A report comes from the terminal, not from a key with Alt: an Esc just
  // before it is a key of its own.
  if ((sgr_mouse || x10_report || cursor_report) && (sequence_modifiers_ & kAlt)) push_ascii(kEsc);
  if (sgr_mouse) {
    mouse_report(parameter(0), parameter(1), parameter(2), final_byte == 'm');
    return;
  }
  if (private_ != 0) return;
  if (x10_report) {
    state_ = State::kX10Mouse;
    x10_count_ = 0;
    return;
  }
  if (final_byte == '[' && parameters_.empty()) {
    state_ = State::kLinuxFunction;
    return;
  }
  // CSI row ; column R answers a cursor-position query. (xterm's Shift-F3 has
  // the same form; it is taken as a report.)
  if (cursor_report) {
    int row = parameter(0), column = parameter(1);
    if (row > 0 && column > 0) reports_.push_back(CursorReport{row, column});
    return;
  }
  if (final_byte == 'Z') {
    push_extended(scan::kTab);  // Shift-Tab
    return;
  }
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    if (uint8_t key = tilde_key(parameter(0))) push_extended(key);
    return;
  }
  // rxvt sends Shift with an arrow as CSI a-d.
  if (uint8_t key = cursor_key(final_byte))
    push_extended(with_modifiers(key, sequence_modifiers_ | modifiers_of(parameter(1))));
}

void KeyDecoder::x10_mouse(uint8_t byte) {
  // Each byte is a number plus 32: an Esc is none of them, but the start of
  // what follows a report cut short (an answer to a question, a key).
  if (byte == kEsc) {
    state_ = State::kEscape;
    return;
  }
  x10_bytes_[x10_count_++] = byte;
  if (x10_count_ < 3) return;
  state_ = State::kGround;
  const int button = x10_bytes_[0] - kX10Offset;
  mouse_report(button, x10_bytes_[1] - kX10Offset, x10_bytes_[2] - kX10Offset, false);
}

void KeyDecoder::mouse_report(int button, int column, int row, bool release) {
  ++mouse_reports_;
  if (button < 0 || column < 1 || row < 1 || (button & kMotion)) return;
  MouseEvent event{MouseEvent::Kind::kLeftRelease, cell_index(row), cell_index(column)};
  const int number = button & kButtonBits;
  if (button & kWheel) {
    // Wheel steps come as presses; tilting (buttons 6 and 7) is none.
    if (release || number > 1 || (button & kMoreButtons)) return;
    event.kind = number == 1 ? MouseEvent::Kind::kWheelDown : MouseEvent::Kind::kWheelUp;
    mouse_events_.push_back(event);
    return;
  }
  // Buttons 8 to 11 (a mouse's back and forward) are never the left one.
  const int named = (button & kMoreButtons) ? kExtraButton : number;
  if (!release && named != kX10Release) {
    pressed_ = named;
    return;
  }
  // A click is a button let go that was seen going down (one pressed before
  // reporting began is none). The SGR form names the button let go; the X10
  // form says only that one was.
  const int let_go = pressed_;
  pressed_ = -1;
  if (let_go < 0 || (release && let_go != named)) return;
  event.kind = let_go == 0 ? MouseEvent::Kind::kLeftRelease : MouseEvent::Kind::kOtherRelease;
  mouse_events_.push_back(event);
}

void KeyDecoder::finish_ss3(uint8_t final_byte) {
  if (uint8_t key = cursor_key(final_byte)) {
    // rxvt sends Ctrl with an arrow as SS3 a-d; others SS3 with the modifier.
    const int rxvt_ctrl = final_byte >= 'a' && final_byte <= 'd' ? kCtrl : 0;
    push_extended(with_modifiers(key, sequence_modifiers_ | rxvt_ctrl | modifiers_of(parameter(0))));
  } else if (final_byte == 'R') {
    push_extended(static_cast<uint8_t>(scan::kF1 + 2));
  } else if (final_byte == 'M') {
    push_ascii('\r');  // the keypad's Enter
  } else if (final_byte >= 'j' && final_byte <= 'y') {
    push_ascii(static_cast<uint8_t>(final_byte - 0x40));  // the keypad's * + , - . / 0-9
  } else if (final_byte == 'X') {
    push_ascii('=');
  }
}

}  // namespace kt
