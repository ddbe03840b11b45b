// Looking at the emulated adapter's memory by linear address: snapshots, the
// bytes that changed between two of them, and fills of known patterns.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "machine/emulated/pc.hpp"

namespace kt::test {

inline constexpr uint32_t kColourMemory = 0xB8000;
inline constexpr uint32_t kMonoMemory = 0xB0000;

using Memory = std::vector<uint8_t>;
using ByteChanges = std::map<uint32_t, uint8_t>;  // linear address -> new value

inline Memory snapshot(const EmulatedPc& pc) { return Memory(pc.memory(), pc.memory() + (1u << 20)); }

inline ByteChanges changes(const Memory& before, const EmulatedPc& pc) {
  ByteChanges out;
  for (uint32_t at = 0; at < before.size(); ++at) {
    if (pc.memory()[at] != before[at]) out[at] = pc.memory()[at];
  }
  return out;
}

inline uint8_t byte_at(const EmulatedPc& pc, uint32_t at) { return pc.memory()[at]; }
inline uint16_t word_at(const EmulatedPc& pc, uint32_t at) {
  return static_cast<uint16_t>(pc.memory()[at] | pc.memory()[at + 1] << 8);
}
inline void put_word(EmulatedPc& pc, uint32_t at, uint16_t value) {
  pc.poke16(static_cast<uint16_t>(at >> 4), static_cast<uint16_t>(at & 0xF), value);
}

// The BIOS words that tell the toolkit which adapter, row length and page size it has.
inline void set_bios_video(EmulatedPc& pc, uint16_t crt_port, uint16_t columns, uint16_t page_size) {
  pc.poke16(kBiosDataSeg, kBiosCrtPort, crt_port);
  pc.set_columns(columns);
  pc.poke16(kBiosDataSeg, kBiosPageSize, page_size);
}

// The k-th word of a test pattern; `seed` tells patterns apart.
inline uint16_t pattern_word(int k, int seed) { return static_cast<uint16_t>((k * 40503 + seed * 7919) ^ 0x5A5A); }

inline void fill_pattern(EmulatedPc& pc, uint32_t at, int words, int seed) {
  for (int k = 0; k < words; ++k) put_word(pc, at + 2u * static_cast<uint32_t>(k), pattern_word(k, seed));
}

}  // namespace kt::test
