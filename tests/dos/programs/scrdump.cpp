// SCRDUMP FILE: writes the text screen to FILE, for the test suite to compare
// with the sim machine's: the 2000 cells of page 0 (B000h when the BIOS
// names the monochrome controller, B800h otherwise), then the cursor's row
// and column (0-based) and its shape (a 16-bit word), as INT 10h reports them.
// Ends with status 1 when the file cannot be written.
#include "machine/machine.hpp"
#include "tests/dos/programs/dos_helper.hpp"

namespace {

using namespace kt::dos;

constexpr int kCells = 2000;

struct ScreenDump {
  uint16_t cells[kCells];
  uint8_t cursor_row;
  uint8_t cursor_column;
  uint16_t cursor_shape;
} __attribute__((packed));

ScreenDump dump;

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  char name[32];
  TailWords words;
  if (!words.next(name)) end_program(1);
  constexpr uint8_t kMonochromePort = 0xB4;  // low byte of 3B4h
  uint16_t crt = far_peek16(kt::kBiosDataSeg, kt::kBiosCrtPort);
  uint16_t segment = (crt & 0xFF) == kMonochromePort ? kt::kMonoSeg : kt::kColourSeg;
  for (int i = 0; i < kCells; ++i) dump.cells[i] = far_peek16(segment, static_cast<uint16_t>(2 * i));
  Registers r;
  r.ax = 0x0300;  // page 0 in BH
  video_call(r);
  dump.cursor_row = static_cast<uint8_t>(r.dx >> 8);
  dump.cursor_column = static_cast<uint8_t>(r.dx);
  dump.cursor_shape = r.cx;
  end_program(write_file(name, &dump, sizeof dump) ? 0 : 1);
}
