// Fixed storage for texts: a first-fit heap over a caller's byte array.
// Freed blocks merge with free neighbours when a later search walks past them.
#pragma once

#include <cstdint>

namespace kt {

class StringSpace {
 public:
  StringSpace(uint8_t* storage, uint16_t size);
  StringSpace(const StringSpace&) = delete;
  StringSpace& operator=(const StringSpace&) = delete;

  // A block of at least `size` bytes, or nullptr when no free block is large enough.
  uint8_t* allocate(uint16_t size);
  void release(uint8_t* block);
  // Bytes in free blocks, their headers included (for tests and diagnostics).
  uint16_t free_bytes() const;

 private:
  uint8_t* base_;
  uint16_t size_;
};

}  // namespace kt
