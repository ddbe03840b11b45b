// The display adapter as the BIOS data words describe it: the controller's
// port, which tells monochrome from colour, the status port beside it, and
// where a display page starts.
#pragma once

#include <cstdint>

#include "machine/machine.hpp"

namespace kt {

// The display controller's base port (3B4h monochrome, 3D4h colour).
inline uint16_t crt_port(Machine& machine) { return machine.peek16(kBiosDataSeg, kBiosCrtPort); }
// The display-status port: the controller's port + 6.
inline uint16_t status_port(uint16_t crt) { return static_cast<uint16_t>(crt + 6); }
// The start of page `page` of `page_bytes` bytes, as a 16-bit offset that wraps.
inline uint16_t page_start(int16_t page, uint16_t page_bytes) {
  return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<uint16_t>(page)) * page_bytes);
}

}  // namespace kt
