// MOUSESIM LOG [/0 | /I | /D] [EVENT...] -- PROGRAM [WORD...]: runs
// PROGRAM.COM with the words as its command tail and a scripted mouse driver
// on INT 33h in place of any other, then writes to the file LOG what the
// program did with the driver, and ends with the program's exit status.
//
// The driver answers a reset (0000h: FFFFh, three buttons) and the wheel's
// inquiry (0011h: 574Dh, a wheel), counts the pointer shown (0001h) and
// hidden (0002h) as drivers do, from -1 after a reset, and hands out the
// events in order, after the first reset only, each to the call that asks
// for it: a button let go to function 0006h for that button, at the middle
// of the cell's 8 x 8 points; a wheel step to 0003h, in BH. A key goes into
// the BIOS buffer at the program's next call, and the events after it wait
// until the program has read it.
//   L<row>.<col>  the left button let go over that cell (1-based)
//   R<row>.<col>  the right button
//   U, D          the wheel one step up (away from the user), or down
//   K<code>       a key: scan code and character, hexadecimal (1C0D is Enter)
//   /0, /I        no driver: the vector is 0000:0000, or an IRET
//   /D            the driver that was there, its pointer first put at the
//                 top left: LOG says where it is afterwards, as a reset
//                 puts it in the middle of the screen
// LOG holds one line:
//   RESETS <resets> SHOWN <times the pointer came on> POINTER <HIDDEN|SHOWN> LEFT <events not handed out>
//   AT <x> <y>   (with /D)
#include "machine/dos/bios_data.hpp"
#include "machine/dos/dos_machine.hpp"
#include "tests/dos/programs/dos_helper.hpp"

extern "C" {
void mouse_sim_handler();
void mouse_sim_iret();
struct MouseSimRegisters {
  uint16_t ax, bx, cx, dx;
} mouse_sim_registers;
void mouse_sim_answer();
}

namespace {

using namespace kt;
using namespace kt::dos;

constexpr int kMaxEvents = 24;
constexpr uint16_t kWheel = 0xFFFF;  // the "button" of a wheel step
constexpr uint16_t kKey = 0xFFFE;

struct Event {
  uint16_t button;  // 0 left, 1 right; kWheel; kKey
  uint16_t x, y;    // for a button: the driver's points; for the wheel: the step in y; for a key: its code in x
};

Event script[kMaxEvents];
int events = 0;
int next_event = 0;
uint16_t resets = 0;
uint16_t shown = 0;
int pointer = -1;

bool key_waiting() { return far_peek16(kBiosDataSeg, kBiosBufferHead) != far_peek16(kBiosDataSeg, kBiosBufferTail); }

// The next event, when the program may have it now and it is `button`'s;
// a key that is due goes into the BIOS buffer on the way.
const Event* due(uint16_t button) {
  if (resets == 0 || key_waiting() || next_event == events) return nullptr;
  const Event& event = script[next_event];
  if (event.button == kKey) {
    stuff_key(event.x);
    ++next_event;
    return nullptr;
  }
  if (event.button != button) return nullptr;
  ++next_event;
  return &event;
}

// "L8.12" and the like: the button let go at the middle of the cell.
Event release_at(uint16_t button, const char* cell) {
  uint16_t row = 0, column = 0;
  for (; *cell != '.'; ++cell) row = static_cast<uint16_t>(row * 10 + (*cell - '0'));
  for (++cell; *cell != 0; ++cell) column = static_cast<uint16_t>(column * 10 + (*cell - '0'));
  return Event{button, static_cast<uint16_t>((column - 1) * 8 + 5), static_cast<uint16_t>((row - 1) * 8 + 3)};
}

Event event_of(const char* word) {
  switch (word[0]) {
    case 'L': return release_at(0, word + 1);
    case 'R': return release_at(1, word + 1);
    case 'U': return Event{kWheel, 0, 0xFFFF};
    case 'D': return Event{kWheel, 0, 1};
    default: return Event{kKey, static_cast<uint16_t>(parse_number(word + 1, 16)), 0};
  }
}

void append(char*& out, const char* text) {
  while (*text != 0) *out++ = *text++;
}

void append_number(char*& out, uint32_t value) {
  char digits[12];
  to_decimal(value, digits);
  append(out, digits);
}

bool write_log(const char* name) {
  char line[96];
  char* out = line;
  append(out, "RESETS ");
  append_number(out, resets);
  append(out, " SHOWN ");
  append_number(out, shown);
  append(out, pointer < 0 ? " POINTER HIDDEN LEFT " : " POINTER SHOWN LEFT ");
  append_number(out, static_cast<uint32_t>(events - next_event));
  append(out, "\r\n");
  return write_file(name, line, static_cast<uint16_t>(out - line));
}

bool write_position(const char* name) {
  const MouseRegisters where = mouse_call(0x0003);
  char line[32];
  char* out = line;
  append(out, "AT ");
  append_number(out, where.cx);
  append(out, " ");
  append_number(out, where.dx);
  append(out, "\r\n");
  return write_file(name, line, static_cast<uint16_t>(out - line));
}

uint16_t offset_of(void (*code)()) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(code)); }

uint8_t child_status() {
  Registers r{0x4D00};  // AL: the exit status of the program run last
  dos_call(r);
  return static_cast<uint8_t>(r.ax);
}

}  // namespace

extern "C" void mouse_sim_answer() {
  MouseSimRegisters& r = mouse_sim_registers;
  switch (r.ax) {
    case 0x0000:
      r.ax = 0xFFFF;
      r.bx = 3;
      ++resets;
      pointer = -1;
      break;
    case 0x0001:
      if (pointer < 0 && ++pointer == 0) ++shown;
      break;
    case 0x0002:
      --pointer;
      break;
    case 0x0003: {
      const Event* step = due(kWheel);
      r.bx = step != nullptr ? static_cast<uint16_t>(step->y << 8) : 0;
      r.cx = 0;
      r.dx = 0;
      break;
    }
    case 0x0006: {
      const Event* release = due(r.bx);
      r.ax = 0;
      r.bx = release != nullptr ? 1 : 0;
      r.cx = release != nullptr ? release->x : 0;
      r.dx = release != nullptr ? release->y : 0;
      break;
    }
    case 0x0011:
      r.ax = 0x574D;
      r.cx = 1;
      break;
    default:
      break;
  }
}

extern "C" [[noreturn]] void dos_main() {
  DosMachine machine;
  TailWords words;
  char log[32], word[32];
  if (!words.next(log)) end_program(255);
  const uint32_t saved = interrupt_vector(kMouseVector);
  uint32_t driver = static_cast<uint32_t>(code_segment()) << 16 | offset_of(mouse_sim_handler);
  while (words.next(word) && !(word[0] == '-' && word[1] == '-')) {
    if (word[0] != '/') {
      if (events < kMaxEvents) script[events++] = event_of(word);
    } else if (word[1] == '0') {
      driver = 0;
    } else if (word[1] == 'I') {
      driver = (driver & 0xFFFF0000u) | offset_of(mouse_sim_iret);
    } else {
      driver = saved;
    }
  }
  char program[40];
  if (!words.next(word)) end_program(255);
  char* out = program;
  append(out, word);
  append(out, ".COM");
  *out = 0;
  const char* tail = words.rest();
  int length = 0;
  while (tail[length] != '\r' && tail[length] != 0) ++length;

  set_interrupt_vector(kMouseVector, driver);
  if (driver == saved) mouse_call(0x0004);  // the pointer to 0, 0
  const int error = machine.run_program(program, reinterpret_cast<const uint8_t*>(tail), length);
  const bool written = driver == saved ? write_position(log) : write_log(log);
  set_interrupt_vector(kMouseVector, saved);
  if (error != kDosOk || !written) machine.exit(255);
  machine.exit(child_status());
}
