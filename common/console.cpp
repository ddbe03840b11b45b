/*
 * Carries out the Console's services on the machine that the Runtime holds. Output goes either to
 * a redirected standard output or, cell by cell, into video memory at row_ and column_. These are
 * 1-based and are copied to the hardware cursor by sync_cursor after each screen operation. The
 * BIOS cursor is read lazily, the first time row_ is still 0, and again after a child program
 * returns.
 */
#include "common/console.hpp"

#include "common/ascii.hpp"
#include "common/environment_string.hpp"
#include "common/text_ops.hpp"
#include "machine/pc_keys.hpp"

namespace kt {
namespace {

constexpr Int kViewportBottom = 24;  // rows 1-24 scroll; row 25 stays
constexpr Int kRows = 25;
constexpr Int kColumns = 80;
// With "/C " in front, a command of this length fills the 127-byte tail that run_command builds.
constexpr Int kMaxCommand = 124;
constexpr uint16_t kNormalColourShape = 0x0607;
constexpr uint16_t kNormalMonoShape = 0x0B0C;

// Extended keys that are taken from the buffer and not delivered: the keypad
// centre, Ctrl+Up, Ctrl+Down and the rarer keys after them, and Alt with a
// punctuation key.
bool swallowed_scan_code(uint8_t scan) {
  switch (scan) {
    case 0x1A: case 0x1B: case 0x27: case 0x28: case 0x29:
    case 0x2B: case 0x33: case 0x34: case 0x35:
      return true;
    default:
      // Ctrl+Up's scan code and every higher one are swallowed.
      return scan == pc_keys::kCentre.plain || scan >= pc_keys::kUp.ctrl;
  }
}

}  // namespace

Console::Console(Runtime& rt) : rt_(rt) {}

void Console::read_cursor() {
  CursorPos pos = rt_.machine().cursor();
  // BIOS positions are 0-based and are clamped to the screen; BIOS row 24, column 79 becomes row
  // 25, column 80.
  row_ = static_cast<Int>(pos.row + 1 > kRows ? kRows : pos.row + 1);
  column_ = static_cast<Int>(pos.column + 1 > kColumns ? kColumns : pos.column + 1);
}

Text Console::command_tail() {
  Machine& m = rt_.machine();
  // The tail is as long as the machine's command line: 126 bytes at most on
  // MS-DOS, any length on a hosted system, up to what a text can hold.
  int length = m.command_tail(nullptr, 0);
  // The first call, with no buffer, only asks for the length, so an overlong tail fails before
  // anything is allocated.
  if (length > kMaxTextLength) rt_.fail(Error::kOutOfStringSpace);
  Text raw = Text::uninitialized(rt_, static_cast<Int>(length));
  if (length > 0) m.command_tail(raw.bytes(), length);
  Int start = 0;
  while (start < raw.length() && raw[start] == ' ') ++start;
  Text tail = Text::uninitialized(rt_, static_cast<Int>(raw.length() - start));
  for (Int i = start; i < raw.length(); ++i) {
    uint8_t ch = raw[i];
    tail.bytes()[i - start] = ascii_upper(ch);
  }
  return tail;
}

uint16_t Console::video_segment() {
  // The CRT port word in the BIOS data area picks the mono or the colour video segment.
  return is_mono_port(rt_.machine().peek16(kBiosDataSeg, kBiosCrtPort)) ? kMonoSeg : kColourSeg;
}

uint16_t Console::cursor_shape_for_visibility() {
  if (!visible_) return kCursorHidden;
  return video_segment() == kMonoSeg ? kNormalMonoShape : kNormalColourShape;
}

void Console::sync_cursor() {
  Machine& m = rt_.machine();
  // column_ is 81 after the 80th character; the hardware cursor stays at 80 until the next
  // put_char wraps.
  Int column = column_ > kColumns ? kColumns : column_;
  m.set_cursor(CursorPos{static_cast<uint8_t>(row_ - 1), static_cast<uint8_t>(column - 1)});
  m.set_cursor_shape(cursor_shape_for_visibility());
}

void Console::new_line() {
  // From row 24 down, including row 25 after place_cursor, rows 1-24 scroll up one with the
  // current attribute and the cursor lands on row 24; row 25 never scrolls.
  if (row_ >= kViewportBottom) {
    rt_.machine().scroll_up(0, 0, kViewportBottom - 1, kColumns - 1, 1, attribute_);
    row_ = kViewportBottom;
  } else {
    ++row_;
  }
  column_ = 1;
}

void Console::put_char(uint8_t ch) {
  // Wrap is lazy, so exactly 80 characters leave the cursor at column 81 without scrolling yet.
  if (column_ > kColumns) new_line();
  // Two bytes a cell, the character low and the attribute high; row 2, column 3 is offset 2 * (80
  // + 2) = 164.
  uint16_t offset = static_cast<uint16_t>(2 * ((row_ - 1) * kColumns + (column_ - 1)));
  rt_.machine().poke16(video_segment(), offset, static_cast<uint16_t>(ch | (attribute_ << 8)));
  ++column_;
}

void Console::write(const Text& text, bool then_new_line) {
  // Redirected output skips the cursor and video memory, and a new line becomes CR LF.
  if (!rt_.stdout_console()) {
    static constexpr uint8_t kCrLf[] = {'\r', '\n'};
    Machine& m = rt_.machine();
    m.write_stdout(text.data(), text.length());
    if (then_new_line) m.write_stdout(kCrLf, 2);
    return;
  }
  if (row_ == 0) read_cursor();
  for (Int i = 0; i < text.length(); ++i) put_char(text[i]);
  if (then_new_line) new_line();
  sync_cursor();
}

void Console::print(const Text& text) { write(text, false); }

void Console::print_line(const Text& text) { write(text, true); }

void Console::clear_screen() {
  rt_.machine().scroll_up(0, 0, kRows - 1, kColumns - 1, 0, attribute_);
  row_ = 1;
  column_ = 1;
  sync_cursor();
}

void Console::place_cursor(Int row, Int column, Int visibility) {
  // Any argument out of range fails before any state changes.
  if (row < 1 || row > kRows || column < 1 || column > kColumns || visibility < 0 || visibility > 1) {
    rt_.fail(Error::kIllegalFunctionCall);
  }
  row_ = row;
  column_ = column;
  visible_ = visibility;
  sync_cursor();
}

void Console::set_colours(Int foreground, Int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    rt_.fail(Error::kIllegalFunctionCall);
  }
  // Background bits 0-2 go to bits 4-6, and the foreground to bits 0-3, plus bit 7 when it is 16
  // or more; foreground 30 on background 9 gives 10h | 0Eh | 80h = 9Eh.
  attribute_ = static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15) | (foreground >= 16 ? 0x80 : 0));
}

Text Console::poll_key() {
  Machine& m = rt_.machine();
  uint8_t bytes[2];
  if (!rt_.stdin_console()) {
    if (!m.read_stdin(bytes[0])) rt_.end();
    return Text(rt_, bytes, 1);
  }
  // Without a waiting key it returns at once with an empty text.
  if (!m.key_ready()) return Text();
  uint16_t key = m.take_key();
  uint8_t ch = static_cast<uint8_t>(key);
  uint8_t scan = static_cast<uint8_t>(key >> 8);
  // A low byte of 0 or E0h marks an extended key; both are given as 0 and the scan code.
  if (ch == 0 || ch == 0xE0) {
    if (swallowed_scan_code(scan)) return Text();
    bytes[0] = 0;
    bytes[1] = scan;
    return Text(rt_, bytes, 2);
  }
  bytes[0] = ch;
  return Text(rt_, bytes, 1);
}

Text Console::clock_text() {
  TimeOfDay t = rt_.machine().time_of_day();
  int hour = t.hour, minute = t.minute, second = t.second;
  // Hundredths from 50 up round up with carries; 23:59:59.50 gives "24:00:00", because the hour is
  // not wrapped.
  if (t.hundredths >= 50 && ++second == 60) {
    second = 0;
    if (++minute == 60) {
      minute = 0;
      ++hour;
    }
  }
  uint8_t text[8];
  const int fields[3] = {hour, minute, second};
  for (int i = 0; i < 3; ++i) {
    text[3 * i] = static_cast<uint8_t>('0' + fields[i] / 10 % 10);
    text[3 * i + 1] = static_cast<uint8_t>('0' + fields[i] % 10);
    if (i < 2) text[3 * i + 2] = ':';
  }
  return Text(rt_, text, 8);
}

// 18 a second, plus n / 5, plus one more when the remainder is 3 or 4: 3 seconds are 54 + 0 + 1 =
// 55 ticks.
uint32_t ticks_in_seconds(uint32_t n) { return 18 * n + n / 5 + (n % 5 > 2 ? 1 : 0); }

void Console::pause(int32_t seconds) {
  Machine& m = rt_.machine();
  bool limited = seconds > 0 && seconds < 131072;
  uint32_t limit = limited ? ticks_in_seconds(static_cast<uint32_t>(seconds)) : 0;
  m.watch_key_presses(true);
  uint32_t start = m.ticks();
  uint32_t keys = m.key_presses();
  // Only the press count is compared, so the key stays in the buffer; unsigned subtraction keeps
  // the elapsed ticks right across a wrap of the counter.
  while (m.key_presses() == keys && !(limited && m.ticks() - start >= limit)) {
    if (limited) m.idle_until_ticks(start + limit);
    else m.idle(kIdleForever);
  }
  m.watch_key_presses(false);
}

void Console::run_command(const Text& command) {
  if (command.length() > kMaxCommand) rt_.fail(Error::kIllegalFunctionCall);
  Machine& m = rt_.machine();
  uint8_t tail[3 + kMaxCommand];
  tail[0] = '/';
  tail[1] = 'C';
  tail[2] = ' ';
  for (Int i = 0; i < command.length(); ++i) tail[3 + i] = command[i];

  // COMSPEC's value whole, or \COMMAND.COM.
  const EnvironmentString comspec(rt_, "COMSPEC=");
  const char* program = comspec.present() ? comspec.value() : "\\COMMAND.COM";

  if (row_ == 0) read_cursor();
  // The cursor is shown and placed before the child runs, so its output starts at the console's
  // position.
  visible_ = 1;
  sync_cursor();
  int error = m.run_program(program, tail, 3 + command.length());
  // A lack of memory becomes "Out of memory"; any other DOS failure becomes "Illegal function
  // call".
  if (error == kDosNotEnoughMemory) rt_.fail(Error::kOutOfMemory);
  if (error != kDosOk) rt_.fail(Error::kIllegalFunctionCall);

  // The child moved the cursor; if it was left on row 25, a new line scrolls it up to row 24, and
  // the cursor is hidden again.
  read_cursor();
  if (row_ == kRows) new_line();
  visible_ = 0;
  sync_cursor();
}

}  // namespace kt
