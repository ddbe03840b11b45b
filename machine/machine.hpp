// What the programs need of a PC, and nothing more. The core talks to the
// machine only through this interface, which it is handed by reference.
// Every target (sim, terminal, dos, windows) supplies one implementation.
#pragma once

#include <cstdint>

namespace kt {

// Time of day as MS-DOS reports it (INT 21h function 2Ch).
struct TimeOfDay {
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
  uint8_t hundredths;
};

// Cursor position, 0-based, as the BIOS keeps it (INT 10h functions 02h/03h).
struct CursorPos {
  uint8_t row;
  uint8_t column;
};

// Cursor shape as INT 10h function 01h takes it: start line in the high byte,
// end line in the low byte; bit 13 (kCursorHidden) hides the cursor.
inline constexpr uint16_t kCursorHidden = 0x2000;

// What the mouse did, at a text cell (0-based, row first): a button let go
// (a click) or the wheel turned one step. A cell that is not on the page
// (a terminal or a console window larger than it) is kOffPage.
struct MouseEvent {
  enum class Kind : uint8_t { kLeftRelease, kOtherRelease, kWheelUp, kWheelDown };
  Kind kind;
  uint8_t row;
  uint8_t column;
};
inline constexpr uint8_t kOffPage = 0xFF;

// A place in the program's code, as the fatal error report shows it.
struct CodePlace {
  uint16_t segment;
  uint16_t offset;
};

// idle(): no time limit, wait until a key or a signal.
inline constexpr uint32_t kIdleForever = 0xFFFFFFFFu;

// Segments and BIOS data words the toolkit and the console read.
inline constexpr uint16_t kBiosDataSeg = 0x0040;
inline constexpr uint16_t kBiosColumns = 0x004A;   // text columns (low byte used)
inline constexpr uint16_t kBiosPageSize = 0x004C;  // bytes per display page
inline constexpr uint16_t kBiosCrtPort = 0x0063;   // 3B4h mono, 3D4h colour
inline constexpr uint16_t kMonoSeg = 0xB000;
inline constexpr uint16_t kColourSeg = 0xB800;

// The adapter by the low byte of the controller's port: B4h is the
// monochrome adapter's (3B4h), D4h the colour adapter's (3D4h). Most code
// takes anything but B4h as colour; the screen copy takes anything but D4h
// as monochrome.
inline constexpr bool is_mono_port(uint16_t crt_port) { return (crt_port & 0xFF) == 0xB4; }
inline constexpr bool is_colour_port(uint16_t crt_port) { return (crt_port & 0xFF) == 0xD4; }

// The MS-DOS version that machines without a real DOS report: 6.22.
inline constexpr uint16_t kHostedDosVersion = 0x0616;

// MS-DOS error codes that running the interpreter can report.
inline constexpr int kDosOk = 0;
inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosNotEnoughMemory = 8;

class Machine {
 public:
  // --- Start-up -----------------------------------------------------------
  // MS-DOS version, major in the high byte, minor in the low byte (2.10 is 0x020A).
  virtual uint16_t dos_version() = 0;

  // --- Command line and environment --------------------------------------
  // The raw command tail (as at PSP offset 81h, up to CR or NUL; code page
  // 437): stores up to `capacity` bytes and returns the whole tail's length.
  // MS-DOS keeps at most 126 bytes; hosted machines hand on the whole line.
  virtual int command_tail(uint8_t* out, int capacity) = 0;
  // The first environment string that begins exactly with `prefix` (such as
  // "COMSPEC="): the whole length of what follows the prefix, -1 when there
  // is none. Stores as much of it as `capacity` holds with a NUL after it
  // (nothing when `capacity` is 0), so a caller that needs the whole value
  // asks for its length first. Every machine follows this one rule.
  virtual int environment(const char* prefix, char* out, int capacity) = 0;

  // --- Clock ----------------------------------------------------------------
  virtual TimeOfDay time_of_day() = 0;
  // System timer ticks, about 18.2 a second; counts on without wrapping at midnight.
  virtual uint32_t ticks() = 0;

  // --- Keyboard (BIOS) ------------------------------------------------------
  virtual bool key_ready() = 0;       // INT 16h AH=01h: is a key waiting
  virtual uint16_t take_key() = 0;    // INT 16h AH=00h: scan code << 8 | character
  virtual uint32_t key_presses() = 0; // keys that went down so far, seen without reading them
  // The pause watches key_presses() from its start to its end, and nothing
  // else calls it: a machine that needs a hook on the keyboard to see every
  // key (the dos machine: a full BIOS buffer drops them) holds it only then.
  virtual void watch_key_presses(bool /*watching*/) {}

  // --- Mouse ------------------------------------------------------------------
  // A menu that takes clicks watches the mouse while it is up: the machine
  // reports clicks and wheel steps (a terminal's mouse mode, the DOS
  // driver's pointer shown, the console's mouse input) from watch_mouse(true)
  // to watch_mouse(false), and puts everything back on every way out. While
  // watched, idle() also ends at a mouse event. Where there is no mouse,
  // nothing happens and no event ever comes.
  virtual void watch_mouse(bool /*watching*/) {}
  // The next mouse event since the last call; false when there is none.
  virtual bool take_mouse_event(MouseEvent& /*event*/) { return false; }

  // --- Standard handles -------------------------------------------------------
  virtual bool stdin_is_console() = 0;   // decided once at start
  virtual bool stdout_is_console() = 0;
  // One byte from standard input, waiting for it; false at the end of input.
  virtual bool read_stdin(uint8_t& byte) = 0;
  virtual void write_stdout(const uint8_t* bytes, int count) = 0;
  // INT 21h function 06h: one character to standard output (the screen at the
  // BIOS cursor, with CR, LF and scrolling, when it is the console).
  virtual void direct_console_out(uint8_t ch) = 0;

  // --- Text adapter -------------------------------------------------------------
  virtual uint16_t peek16(uint16_t segment, uint16_t offset) = 0;
  virtual void poke16(uint16_t segment, uint16_t offset, uint16_t value) = 0;
  virtual void poke8(uint16_t segment, uint16_t offset, uint8_t value) = 0;
  virtual uint8_t in_port(uint16_t port) = 0;
  virtual void interrupts(bool enabled) = 0;
  // `count` retrace waits in a row, each with interrupts off from the wait for
  // the end of a retrace under way to the start of the next one. Real
  // hardware loops on the status port; emulated adapters show what was drawn
  // and pause for as long as the real waits take (about 64 us each).
  virtual void wait_retraces(uint32_t count) = 0;
  // INT 10h AH=06h on the active page: scroll the rectangle (0-based, ends
  // included) up by `lines`, filling the new rows with blanks in `attribute`;
  // `lines` 0 blanks the whole rectangle.
  virtual void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) = 0;

  // --- Cursor --------------------------------------------------------------------
  virtual CursorPos cursor() = 0;
  virtual void set_cursor(CursorPos pos) = 0;
  virtual uint16_t cursor_shape() = 0;
  virtual void set_cursor_shape(uint16_t shape) = 0;

  // --- Processes ----------------------------------------------------------------
  // Loads and runs `program` (NUL-terminated) with the command tail `tail`
  // (code page 437, `length` bytes, such as "/C DIR") and waits for it.
  // Returns an MS-DOS error code: kDosOk when it ran.
  virtual int run_program(const char* program, const uint8_t* tail, int length) = 0;
  // Ends the process with the exit status. Puts back everything the machine
  // changed for the run.
  [[noreturn]] virtual void exit(uint8_t status) = 0;

  // Waits until something can change what the program does: a key, a signal,
  // or at most `max_ms` milliseconds. May return early; never required to wait.
  virtual void idle(uint32_t max_ms) = 0;
  // Waits as idle() does, with the limit the moment ticks() reaches `ticks`,
  // so that a wait for a tick count ends in one wake-up. May return early.
  virtual void idle_until_ticks(uint32_t ticks) = 0;

  // --- Fatal error report ------------------------------------------------------
  // Where the call that returns to `return_address` lies in the program's
  // code. Without segments (the hosted machines) the report shows the upper
  // and lower 16 bits of the return address.
  virtual CodePlace call_place(uintptr_t return_address) {
    return CodePlace{static_cast<uint16_t>(return_address >> 16), static_cast<uint16_t>(return_address)};
  }

  // --- Screen restore -------------------------------------------------------------
  // The program will put the screen it saved back before it ends (korvel's
  // /R); called before it paints anything. A machine that shows the adapter
  // on a screen it cannot read (a terminal) draws where the restore can be
  // exact, such as a terminal's alternate screen. Machines whose screen is
  // the adapter itself, or can be read, have nothing to do.
  virtual void screen_will_be_restored() {}

 protected:
  ~Machine() = default;
};

}  // namespace kt
