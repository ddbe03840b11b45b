/*
 * Builds colour attributes and writes strings as character/attribute words straight into video
 * memory. The BIOS data words give the columns, the controller port and the page size on every
 * call. A colour adapter adds the start of `page`; a monochrome adapter ignores the page.
 */
#include "screen/video.hpp"

#include "screen/adapter.hpp"
#include "screen/retrace.hpp"

namespace kt {

Int make_attr(Int foreground, Int background) {
  uint16_t fg = static_cast<uint16_t>(foreground);
  uint16_t bg = static_cast<uint16_t>(background);
  // For example, foreground 20 and background 1 give 0x04 | 0x10, and bit 4 of the foreground adds
  // 0x80, for 0x94.
  uint16_t attribute = static_cast<uint16_t>((fg & 0x0F) | ((bg & 0x0F) << 4));
  if (fg & 0x10) attribute |= 0x80;  // foreground 16-31 blinks
  return static_cast<Int>(attribute);
}

void make_attr(Int foreground, Int background, Int& result) { result = make_attr(foreground, background); }

void vid_put(Machine& machine, const Text& text, Int row, Int column, Int attribute, Int page, Int direct) {
  if (text.empty()) return;
  // Offsets are 16-bit and wrap within the segment; of the row index
  // (row - 1) only the low 8 bits count.
  uint16_t columns = machine.peek16(kBiosDataSeg, kBiosColumns) & 0xFF;
  uint16_t row_index = static_cast<uint8_t>(row - 1);
  // For example, row 3, column 5 with 80 columns gives 2 * (2 * 80 + 4) = 328.
  uint16_t offset = static_cast<uint16_t>(2 * (row_index * columns + static_cast<uint16_t>(column) - 1));
  uint16_t crt = crt_port(machine);
  uint16_t status = status_port(crt);
  uint16_t segment = kMonoSeg;  // the monochrome adapter has one page
  if (!is_mono_port(crt)) {
    segment = kColourSeg;
    offset = static_cast<uint16_t>(offset + page_start(page, machine.peek16(kBiosDataSeg, kBiosPageSize)));
  }
  uint16_t high = static_cast<uint16_t>((attribute & 0xFF) << 8);
  for (Int i = 0; i < text.length(); ++i) {
    // The character goes in the low byte and the attribute in the high byte, one 16-bit store per
    // cell.
    uint16_t cell = static_cast<uint16_t>(high | text[i]);
    auto store = [&] { machine.poke16(segment, offset, cell); };
    if (direct == 0) {
      // The masked wait turns interrupts off before both retrace waits, not only the second.
      at_retrace_masked(machine, status, store);
    } else {
      store();
    }
    offset = static_cast<uint16_t>(offset + 2);
  }
}

}  // namespace kt
