/*
 * Emulates the PC's memory, display status port and text screen in one zeroed buffer, reached
 * through linear(segment, offset). The CRT port word in the BIOS data area is the shared state:
 * set_mono writes it, and mono, in_port and visible_page_address read it back, so it decides which
 * adapter's first page cell, scroll_up and teletype use.
 */
#include "machine/emulated/pc.hpp"

#include <new>

namespace kt {

EmulatedPc::EmulatedPc() : memory_(static_cast<uint8_t*>(std::calloc(kMemorySize, 1))) {
  if (!memory_) throw std::bad_alloc();
  set_mono(false);
  poke16(kBiosDataSeg, kBiosColumns, kColumns);
  poke16(kBiosDataSeg, kBiosPageSize, kPageSize);
  // Every page blank in 07h: the colour adapter's eight, the monochrome one.
  blank(linear(kColourSeg, 0), 8 * kPageSize);
  blank(linear(kMonoSeg, 0), kPageSize);
}

void EmulatedPc::blank(uint32_t at, uint32_t bytes) {
  // Each step fills one two-byte cell, character then attribute, so bytes is expected to be even.
  for (uint8_t* cell = memory_.get() + at; cell < memory_.get() + at + bytes; cell += 2) {
    cell[0] = ' ';
    cell[1] = 0x07;
  }
}

uint16_t EmulatedPc::peek16(uint16_t segment, uint16_t offset) const {
  // Little-endian, and the offset of the second byte wraps within the segment: offset FFFFh takes
  // its high byte from offset 0000h.
  return static_cast<uint16_t>(peek8(segment, offset) | (peek8(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void EmulatedPc::poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  poke8(segment, offset, static_cast<uint8_t>(value));
  poke8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t EmulatedPc::peek8(uint16_t segment, uint16_t offset) const { return memory_[linear(segment, offset)]; }

void EmulatedPc::poke8(uint16_t segment, uint16_t offset, uint8_t value) { memory_[linear(segment, offset)] = value; }

uint8_t EmulatedPc::in_port(uint16_t port) {
  // The status port is 6 above the CRT controller's port, so 3D4h gives 3DAh and 3B4h gives 3BAh.
  uint16_t status = static_cast<uint16_t>(peek16(kBiosDataSeg, kBiosCrtPort) + 6);
  if (port != status && port != 0x3DA && port != 0x3BA) return 0xFF;
  // Each read flips the state, so two reads make one retrace. The value 09h sets bits 0 and 3, and
  // retraces_ counts the reads that enter a retrace.
  retrace_ = !retrace_;
  if (retrace_) ++retraces_;
  return retrace_ ? 0x09 : 0x00;
}

bool EmulatedPc::mono() const { return is_mono_port(peek16(kBiosDataSeg, kBiosCrtPort)); }

void EmulatedPc::set_mono(bool mono) { poke16(kBiosDataSeg, kBiosCrtPort, mono ? 0x3B4 : 0x3D4); }

void EmulatedPc::set_columns(uint16_t columns) { poke16(kBiosDataSeg, kBiosColumns, columns); }

uint32_t EmulatedPc::visible_page_address() const { return mono() ? 0xB0000 : 0xB8000; }

uint16_t EmulatedPc::cell(int row, int column) const {
  uint32_t at = visible_page_address() + 2u * static_cast<uint32_t>(row * kColumns + column);
  return static_cast<uint16_t>(memory_[at] | (memory_[at + 1] << 8));
}

void EmulatedPc::scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) {
  uint32_t page = visible_page_address();
  int height = bottom - top + 1;
  // A count of zero, a negative count or more lines than the window holds blanks the whole window.
  if (lines <= 0 || lines > height) lines = height;
  for (int row = top; row <= bottom; ++row) {
    // Rows go top-down because each source row is below its destination. With top 0, bottom 2 and
    // one line, row 0 takes row 1, row 1 takes row 2, and row 2 is blanked.
    int from = row + lines;
    for (int column = left; column <= right; ++column) {
      uint32_t to = page + 2u * static_cast<uint32_t>(row * kColumns + column);
      if (from <= bottom) {
        uint32_t src = page + 2u * static_cast<uint32_t>(from * kColumns + column);
        memory_[to] = memory_[src];
        memory_[to + 1] = memory_[src + 1];
      } else {
        memory_[to] = ' ';
        memory_[to + 1] = attribute;
      }
    }
  }
}

void EmulatedPc::teletype(uint8_t ch) {
  switch (ch) {
    case '\r': cursor_.column = 0; return;
    case '\b': if (cursor_.column > 0) --cursor_.column; return;
    case 7: return;
    case '\n': break;
    default: {
      uint32_t at = visible_page_address() + 2u * static_cast<uint32_t>(cursor_.row * kColumns + cursor_.column);
      // The cell keeps its attribute.
      memory_[at] = ch;
      if (++cursor_.column < kColumns) return;
      cursor_.column = 0;
      break;
    }
  }
  // Line feed, from LF or a wrap.
  if (cursor_.row + 1 < kRows) {
    ++cursor_.row;
    return;
  }
  // The cursor stays on the last row, and the new bottom line takes the attribute of the cell at
  // the cursor.
  uint8_t attribute = static_cast<uint8_t>(cell(cursor_.row, cursor_.column) >> 8);
  scroll_up(0, 0, kRows - 1, kColumns - 1, 1, attribute);
}

}  // namespace kt
