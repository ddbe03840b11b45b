// An emulated IBM PC text adapter for the hosted machines: one megabyte of
// real-mode memory holding the BIOS data words and the video memory at B000h
// and B800h, a display-status port that toggles on every read, the BIOS
// cursor, the BIOS scroll and the BIOS teletype output of DOS's console.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "machine/machine.hpp"

namespace kt {

class EmulatedPc {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr uint16_t kPageSize = 4096;
  static constexpr uint32_t kMemorySize = 1u << 20;  // real mode: one megabyte

  // Colour adapter (port 3D4h), 80 x 25 text, page size 4096, screen blank in 07h.
  EmulatedPc();

  uint16_t peek16(uint16_t segment, uint16_t offset) const;
  void poke16(uint16_t segment, uint16_t offset, uint16_t value);
  uint8_t peek8(uint16_t segment, uint16_t offset) const;
  void poke8(uint16_t segment, uint16_t offset, uint8_t value);
  uint8_t in_port(uint16_t port);

  // The BIOS scroll of the visible page (INT 10h AH=06h); lines 0 blanks it.
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute);
  // The BIOS teletype (INT 10h AH=0Eh) that DOS's console output uses: CR,
  // LF, BS and BEL act; other bytes land at the cursor in the attribute that
  // is already there; past row 25 the whole screen scrolls.
  void teletype(uint8_t ch);

  CursorPos cursor() const { return cursor_; }
  void set_cursor(CursorPos pos) { cursor_ = pos; }
  uint16_t cursor_shape() const { return shape_; }
  void set_cursor_shape(uint16_t shape) { shape_ = shape; }

  // The cell (character | attribute << 8) of the visible page, 0-based.
  uint16_t cell(int row, int column) const;
  // Linear address of the visible page: B8000h, or B0000h on a mono adapter.
  uint32_t visible_page_address() const;
  bool mono() const;
  // The whole memory, for presenters and tests.
  const uint8_t* memory() const { return memory_.get(); }
  uint8_t* memory() { return memory_.get(); }

  // Switch to the monochrome adapter (port 3B4h, mode 7) or back; for tests.
  void set_mono(bool mono);
  // Set the BIOS column count; for tests of 40-column modes.
  void set_columns(uint16_t columns);
  // The number of retraces that have begun (status port bit 0 going to 1).
  uint64_t retraces_begun() const { return retraces_; }

 private:
  static uint32_t linear(uint16_t segment, uint16_t offset) {
    return (static_cast<uint32_t>(segment) * 16 + offset) & (kMemorySize - 1);
  }
  // Blanks in 07h over `bytes` bytes of memory from the linear address `at`.
  void blank(uint32_t at, uint32_t bytes);

  struct Free {
    void operator()(uint8_t* memory) const { std::free(memory); }
  };
  // From calloc: the megabyte comes in pages the kernel has zeroed, and only
  // the pages in use are ever touched.
  std::unique_ptr<uint8_t[], Free> memory_;
  CursorPos cursor_{0, 0};
  uint16_t shape_ = 0x0607;
  bool retrace_ = false;
  uint64_t retraces_ = 0;
};

}  // namespace kt
