#include "common/string_space.hpp"

#include <string.h>

namespace kt {
namespace {

// Each block starts with a 16-bit header: its payload size (always even) with
// bit 0 set while the block is in use. A header of 0 marks nothing: sizes are
// never 0 because the payload is rounded up to at least 2 bytes.
constexpr uint16_t kHeader = 2;
constexpr uint16_t kUsed = 1;

uint16_t header_at(const uint8_t* p) {
  uint16_t h;
  memcpy(&h, p, sizeof h);
  return h;
}

void set_header(uint8_t* p, uint16_t h) { memcpy(p, &h, sizeof h); }

}  // namespace

StringSpace::StringSpace(uint8_t* storage, uint16_t size) : base_(storage), size_(size & ~1u) {
  set_header(base_, static_cast<uint16_t>(size_ - kHeader));
}

uint8_t* StringSpace::allocate(uint16_t size) {
  uint32_t want = size < 2 ? 2u : (size + 1u) & ~1u;
  uint32_t at = 0;
  while (at + kHeader <= size_) {
    uint16_t h = header_at(base_ + at);
    uint32_t payload = h & ~kUsed;
    if (!(h & kUsed)) {
      // Merge the free blocks that follow before judging the size.
      uint32_t next = at + kHeader + payload;
      while (next + kHeader <= size_ && !(header_at(base_ + next) & kUsed)) {
        payload += kHeader + header_at(base_ + next);
        next = at + kHeader + payload;
      }
      set_header(base_ + at, static_cast<uint16_t>(payload));
      if (payload >= want) {
        if (payload >= want + kHeader + 2) {
          set_header(base_ + at + kHeader + want, static_cast<uint16_t>(payload - want - kHeader));
          payload = want;
        }
        set_header(base_ + at, static_cast<uint16_t>(payload | kUsed));
        return base_ + at + kHeader;
      }
    }
    at += kHeader + payload;
  }
  return nullptr;
}

void StringSpace::release(uint8_t* block) {
  if (block == nullptr) return;
  uint8_t* h = block - kHeader;
  set_header(h, static_cast<uint16_t>(header_at(h) & ~kUsed));
}

uint16_t StringSpace::free_bytes() const {
  uint32_t total = 0;
  for (uint32_t at = 0; at + kHeader <= size_;) {
    uint16_t h = header_at(base_ + at);
    if (!(h & kUsed)) total += kHeader + h;
    at += kHeader + (h & ~kUsed);
  }
  return static_cast<uint16_t>(total);
}

}  // namespace kt
