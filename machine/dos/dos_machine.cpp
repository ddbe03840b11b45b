#include "machine/dos/dos_machine.hpp"

#include "machine/dos/bios_data.hpp"
#include "machine/dos/exec.hpp"
#include "machine/dos/real_mode.hpp"

namespace kt {
namespace {

using dos::Registers;

// Program segment prefix fields (the .COM's own segment starts with it).
constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspFcb1 = 0x5C;
constexpr uint16_t kPspFcb2 = 0x6C;
constexpr uint16_t kPspTail = 0x81;
constexpr uint16_t kPspEnd = 0x100;
constexpr uint16_t kEnvironmentLimit = 0x8000;  // DOS keeps an environment under 32 KB

using dos::kBiosBufferTail;
using dos::kBiosKeyboardType;
using dos::kBiosTicks;
using dos::kTicksPerDay;

constexpr uint8_t kEnhancedKeyboard = 0x10;
constexpr uint8_t kKeyboardVector = 0x09;

// Device information of a handle (INT 21h AX=4400h).
constexpr uint16_t kIsDevice = 0x80;
constexpr uint16_t kIsConsoleInput = 0x01;
constexpr uint16_t kIsConsoleOutput = 0x02;

constexpr uint16_t kStdin = 0;
constexpr uint16_t kStdout = 1;

// A near call as the compiler emits it in 16-bit code: 66h E8h and a 32-bit displacement.
constexpr uintptr_t kNearCallLength = 6;

constexpr uint8_t kCr = 0x0D;
constexpr uint16_t kDos2 = 0x0200;
constexpr uint16_t kStatusPortOffset = 6;  // the display-status port beside the controller's
constexpr uint8_t kInRetrace = 0x01;
constexpr uint16_t kVideoMemory = 0xA000;  // the adapters' memory lies from here on

bool handle_is_console(uint16_t handle, uint16_t console_bit) {
  Registers r{0x4400};  // device information: DX
  r.bx = handle;
  if (dos::dos_call(r)) return false;
  return (r.dx & kIsDevice) && (r.dx & console_bit);
}

uint16_t bios_word(uint16_t offset) { return dos::far_peek16(kBiosDataSeg, offset); }
uint8_t bios_byte(uint16_t offset) { return dos::far_peek8(kBiosDataSeg, offset); }

}  // namespace

// The keyboard interrupt's hook (key_hook.S): the make codes it has counted,
// and the handler it passes on to.
extern "C" {
void key_hook_handler();
extern uint32_t key_hook_chain;
extern volatile uint32_t key_hook_make_codes;
}

DosMachine::DosMachine() {
  Registers r{0x3000};  // the version: major in AL, minor in AH (DOS 1 gives AL = 0)
  dos::dos_call(r);
  version_ = static_cast<uint16_t>(((r.ax & 0xFF) << 8) | (r.ax >> 8));
  stdin_console_ = handle_is_console(kStdin, kIsConsoleInput);
  stdout_console_ = handle_is_console(kStdout, kIsConsoleOutput);
  if (version_ >= kDos2) {
    r.ax = 0x3300;  // break checking: DL = 1 on
    dos::dos_call(r);
    saved_break_ = static_cast<uint8_t>(r.dx);
    r.ax = 0x3301;  // off for the run
    r.dx = 0;
    dos::dos_call(r);
  }
  last_buffer_tail_ = bios_word(kBiosBufferTail);
}

int DosMachine::command_tail(uint8_t* out, int capacity) {
  const uint8_t* tail = dos::at_offset<const uint8_t>(kPspTail);
  int length = 0;
  for (; kPspTail + length < kPspEnd; ++length) {
    uint8_t ch = tail[length];
    if (ch == kCr || ch == 0) break;
    if (length < capacity) out[length] = ch;
  }
  return length;
}

int DosMachine::environment(const char* prefix, char* out, int capacity) {
  uint16_t segment = *dos::at_offset<const uint16_t>(kPspEnvironment);
  uint16_t at = 0;
  while (at < kEnvironmentLimit && dos::far_peek8(segment, at) != 0) {
    uint16_t p = 0;
    while (prefix[p] != 0 && dos::far_peek8(segment, static_cast<uint16_t>(at + p)) == static_cast<uint8_t>(prefix[p])) ++p;
    uint16_t value = static_cast<uint16_t>(at + p);
    if (prefix[p] == 0) {
      int length = 0;
      for (uint8_t ch; (ch = dos::far_peek8(segment, static_cast<uint16_t>(value + length))) != 0; ++length) {
        if (length < capacity - 1) out[length] = static_cast<char>(ch);
      }
      if (capacity > 0) out[length < capacity - 1 ? length : capacity - 1] = 0;
      return length;
    }
    while (dos::far_peek8(segment, value) != 0) ++value;
    at = static_cast<uint16_t>(value + 1);
  }
  return -1;
}

TimeOfDay DosMachine::time_of_day() {
  Registers r{0x2C00};  // CH hours, CL minutes, DH seconds, DL hundredths
  dos::dos_call(r);
  return TimeOfDay{static_cast<uint8_t>(r.cx >> 8), static_cast<uint8_t>(r.cx), static_cast<uint8_t>(r.dx >> 8),
                   static_cast<uint8_t>(r.dx)};
}

uint32_t DosMachine::ticks() {
  // The timer interrupt changes both words: read them with interrupts off.
  uint32_t raw;
  {
    dos::InterruptsOff off;
    raw = bios_word(kBiosTicks) | static_cast<uint32_t>(bios_word(kBiosTicks + 2)) << 16;
  }
  // At midnight the BIOS starts again from 0 (and sets its rollover flag,
  // which DOS clears whenever it reads the clock): a count lower than the
  // last one seen means a day has passed.
  if (raw < last_ticks_) day_ticks_ += kTicksPerDay;
  last_ticks_ = raw;
  return day_ticks_ + raw;
}

// With an enhanced keyboard the BIOS's enhanced functions (10h, 11h) give
// every key, the grey keys with their E0h character; the older ones (00h,
// 01h), all an early BIOS has, hold back keys an 84-key keyboard lacks.
bool DosMachine::enhanced_keyboard() const { return (bios_byte(kBiosKeyboardType) & kEnhancedKeyboard) != 0; }

bool DosMachine::key_ready() {
  Registers r{static_cast<uint16_t>(enhanced_keyboard() ? 0x1100 : 0x0100)};  // ZF clear: a key waits
  return dos::keyboard_call(r);
}

uint16_t DosMachine::take_key() {
  Registers r{static_cast<uint16_t>(enhanced_keyboard() ? 0x1000 : 0x0000)};  // AH scan code, AL character
  dos::keyboard_call(r);
  return r.ax;
}

uint32_t DosMachine::key_presses() {
  // The keyboard's make codes, and one more whenever the BIOS buffer's tail
  // has moved since the last look: keys that programs store (INT 16h
  // AH=05h) come without a make code. A typed key moves the tail too; the
  // pause asks only whether the count changed.
  uint16_t tail = bios_word(kBiosBufferTail);
  if (tail != last_buffer_tail_) ++stored_keys_;
  last_buffer_tail_ = tail;
  return stored_keys_ + key_hook_make_codes;
}

void DosMachine::watch_key_presses(bool watching) {
  if (watching) {
    hook_keyboard();
  } else {
    unhook_keyboard();
  }
}

void DosMachine::hook_keyboard() {
  if (keyboard_hooked_) return;
  dos::hook_interrupt(kKeyboardVector, key_hook_handler, key_hook_chain);
  keyboard_hooked_ = true;
}

void DosMachine::unhook_keyboard() {
  if (!keyboard_hooked_) return;
  dos::set_interrupt_vector(kKeyboardVector, key_hook_chain);
  keyboard_hooked_ = false;
}

bool DosMachine::read_stdin(uint8_t& byte) {
  Registers r{0x3F00};  // read from a handle: AX bytes read, 0 at the end
  r.bx = kStdin;
  r.cx = 1;
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&byte));
  return !dos::dos_call(r) && r.ax == 1;
}

void DosMachine::write_stdout(const uint8_t* bytes, int count) {
  mouse_.hide_pointer();
  Registers r{0x4000};  // write to a handle
  r.bx = kStdout;
  r.cx = static_cast<uint16_t>(count);
  r.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(bytes));
  dos::dos_call(r);
}

void DosMachine::direct_console_out(uint8_t ch) {
  // DL = FFh would ask for input instead; the report prints only text.
  mouse_.hide_pointer();
  Registers r{0x0600};
  r.dx = ch;
  dos::dos_call(r);
}

void DosMachine::before_memory_access(uint16_t segment) {
  if (segment >= kVideoMemory) mouse_.hide_pointer();
}

uint16_t DosMachine::peek16(uint16_t segment, uint16_t offset) {
  before_memory_access(segment);
  return dos::far_peek16(segment, offset);
}

void DosMachine::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  before_memory_access(segment);
  dos::far_poke16(segment, offset, value);
}

void DosMachine::poke8(uint16_t segment, uint16_t offset, uint8_t value) {
  before_memory_access(segment);
  dos::far_poke8(segment, offset, value);
}
uint8_t DosMachine::in_port(uint16_t port) { return dos::port_in(port); }

void DosMachine::interrupts(bool enabled) {
  if (enabled) {
    dos::enable_interrupts();
  } else {
    dos::disable_interrupts();
  }
}

void DosMachine::wait_retraces(uint32_t count) {
  uint16_t status = static_cast<uint16_t>(bios_word(kBiosCrtPort) + kStatusPortOffset);
  for (uint32_t i = 0; i < count; ++i) {
    dos::disable_interrupts();
    while (dos::port_in(status) & kInRetrace) {
    }
    while (!(dos::port_in(status) & kInRetrace)) {
    }
    dos::enable_interrupts();
  }
}

void DosMachine::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  mouse_.hide_pointer();
  Registers r{static_cast<uint16_t>(0x0600 | (lines & 0xFF))};  // scroll up the active page
  r.bx = static_cast<uint16_t>(attribute << 8);
  r.cx = static_cast<uint16_t>(top << 8 | left);
  r.dx = static_cast<uint16_t>(bottom << 8 | right);
  dos::video_call(r);
}

CursorPos DosMachine::cursor() {
  Registers r{0x0300};  // the cursor of page 0 (BH): DH row, DL column, CX shape
  dos::video_call(r);
  return CursorPos{static_cast<uint8_t>(r.dx >> 8), static_cast<uint8_t>(r.dx)};
}

void DosMachine::set_cursor(CursorPos pos) {
  Registers r{0x0200};  // on page 0 (BH)
  r.dx = static_cast<uint16_t>(pos.row << 8 | pos.column);
  dos::video_call(r);
}

uint16_t DosMachine::cursor_shape() {
  Registers r{0x0300};  // page 0
  dos::video_call(r);
  return r.cx;
}

void DosMachine::set_cursor_shape(uint16_t shape) {
  Registers r{0x0100};  // CH start line (bit 5: hidden), CL end line
  r.cx = shape;
  dos::video_call(r);
}

int DosMachine::run_program(const char* program, const uint8_t* tail, int length) {
  // The child's command tail: a length byte, the text, a carriage return.
  uint8_t child_tail[2 + dos::kMaxTail];
  if (length > dos::kMaxTail) length = dos::kMaxTail;
  child_tail[0] = static_cast<uint8_t>(length);
  for (int i = 0; i < length; ++i) child_tail[1 + i] = tail[i];
  child_tail[1 + length] = kCr;

  uint16_t segment = dos::code_segment();
  dos::ExecBlock block{0,  // a copy of this program's environment
                       static_cast<uint16_t>(reinterpret_cast<uintptr_t>(child_tail)), segment,
                       kPspFcb1, segment, kPspFcb2, segment};
  return dos::dos_exec(program, &block);
}

void DosMachine::exit(uint8_t status) {
  // A safeguard: only a pause holds the hook, and a pause calls nothing that
  // could end the program.
  unhook_keyboard();
  mouse_.hide_pointer();

  if (version_ < kDos2) {
    asm volatile("int $0x20");  // DOS 1 has no exit status; CS is the PSP
    __builtin_unreachable();
  }
  Registers r{0x3301};  // break checking as it was
  r.dx = saved_break_;
  dos::dos_call(r);
  r.ax = static_cast<uint16_t>(0x4C00 | status);  // terminate with the status in AL
  dos::dos_call(r);
  __builtin_unreachable();
}

CodePlace DosMachine::call_place(uintptr_t return_address) {
  return CodePlace{dos::code_segment(), static_cast<uint16_t>(return_address - kNearCallLength)};
}

}  // namespace kt
