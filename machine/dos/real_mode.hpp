// Real-mode access for the 16-bit .COM programs: DOS and BIOS interrupts,
// far memory through FS, I/O ports and the interrupt flag. A .COM runs with
// CS = DS = ES = SS = its PSP, so near pointers are offsets in that segment;
// FS is never touched by the compiler, so far reads and writes go through it.
#pragma once

#include <cstdint>

namespace kt::dos {

// The registers an interrupt call passes and returns (ES and DS stay the
// program's own).
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

// INT 21h; true when DOS reports an error (carry set), the code in ax.
inline bool dos_call(Registers& r) {
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
               :
               : "memory", "cc");
  return carry;
}

// INT 10h; BP is saved around it, as some video BIOSes lose it while scrolling.
inline void video_call(Registers& r) {
  asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
               :
               : "memory", "cc");
}

// INT 16h; true when the zero flag comes back clear (for AH=01h/11h: a key is waiting).
inline bool keyboard_call(Registers& r) {
  bool nonzero;
  asm volatile("int $0x16" : "=@ccnz"(nonzero), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx) : : "memory", "cc");
  return nonzero;
}

inline uint16_t code_segment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

inline uint8_t far_peek8(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%k2), %0" : "=q"(value) : "r"(segment), "r"(uint32_t{offset}) : "memory");
  return value;
}

inline uint16_t far_peek16(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %1, %%fs\n\tmovw %%fs:(%k2), %0" : "=r"(value) : "r"(segment), "r"(uint32_t{offset}) : "memory");
  return value;
}

inline void far_poke8(uint16_t segment, uint16_t offset, uint8_t value) {
  asm volatile("movw %0, %%fs\n\tmovb %2, %%fs:(%k1)" : : "r"(segment), "r"(uint32_t{offset}), "q"(value) : "memory");
}

inline void far_poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %0, %%fs\n\tmovw %2, %%fs:(%k1)" : : "r"(segment), "r"(uint32_t{offset}), "r"(value) : "memory");
}

inline uint8_t port_in(uint16_t port) {
  uint8_t value;
  asm volatile("inb %1, %0" : "=a"(value) : "d"(port));
  return value;
}

inline void disable_interrupts() { asm volatile("cli" ::: "memory"); }
inline void enable_interrupts() { asm volatile("sti" ::: "memory"); }

// Interrupts off for the life of the object, then as they were before.
class InterruptsOff {
 public:
  InterruptsOff() { asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags_) : : "memory"); }
  ~InterruptsOff() { asm volatile("pushl %0\n\tpopfl" : : "r"(flags_) : "memory", "cc"); }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  uint32_t flags_;
};

// A pointer to a fixed offset of the program's own segment (the PSP's fields),
// laundered so that the compiler treats it as any other pointer.
template <typename T>
T* at_offset(uint16_t offset) {
  uintptr_t address = offset;
  asm("" : "+r"(address));
  return reinterpret_cast<T*>(address);
}

}  // namespace kt::dos
