/*
 * Sets only the attribute byte of each cell in a rectangle of text video memory, using a fixed
 * 80-column row and 4096-byte page instead of the BIOS mode values. On a colour adapter with
 * `direct` 0, each store waits for the start of a retrace; monochrome always stores at once.
 */
#include "screen/adapter.hpp"
#include "screen/retrace.hpp"
#include "screen/window.hpp"

namespace kt {
namespace {

constexpr uint16_t kFillColumns = 80;       // a fixed row length, whatever the mode
constexpr uint16_t kRowBytes = 2 * kFillColumns;
constexpr uint16_t kFillPageBytes = 4096;  // a fixed page size

}  // namespace

void attr_fill(Machine& machine, Int top, Int left, Int bottom, Int right, Int attribute, Int page, Int direct) {
  Int rows = static_cast<Int>(bottom - top + 1);
  uint8_t width = static_cast<uint8_t>(right - left + 1);
  uint16_t crt = crt_port(machine);
  bool mono = is_mono_port(crt);
  uint16_t segment = mono ? kMonoSeg : kColourSeg;
  uint16_t start = mono ? 0 : page_start(page, kFillPageBytes);
  uint16_t status = status_port(crt);
  bool paced = direct == 0 && !mono;  // the monochrome adapter never snows
  // Only the low 8 bits of top - 1 count, so a top of 0 becomes row index 255.
  uint16_t row_index = static_cast<uint8_t>(top - 1);
  // The +1 selects the attribute byte after the character; e.g. top 2, left 3 on page 0 gives 2 *
  // (1 * 80 + 2) + 1 = 165.
  uint16_t row_start = static_cast<uint16_t>(start + 2 * (row_index * kFillColumns + static_cast<uint16_t>(left) - 1) + 1);
  uint8_t value = static_cast<uint8_t>(attribute);
  // A bottom above top gives no rows and so no stores.
  for (Int row = 0; row < rows; ++row) {
    uint16_t offset = row_start;
    for (int cell = 0; cell < width; ++cell) {
      auto store = [&] { machine.poke8(segment, offset, value); };
      if (paced) {
        at_retrace(machine, status, store);
      } else {
        store();
      }
      offset = static_cast<uint16_t>(offset + 2);
    }
    row_start = static_cast<uint16_t>(row_start + kRowBytes);
  }
}

}  // namespace kt
