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

// The mouse driver's interrupt.
inline constexpr uint8_t kMouseVector = 0x33;

// INT 33h, the mouse driver: function AX with BX, and CX and DX 0; what
// comes back in AX to DX. BP is saved around it, and SI and DI may change,
// as some drivers use them.
struct MouseRegisters {
  uint16_t ax, bx, cx, dx;
};
inline MouseRegisters mouse_call(uint16_t function, uint16_t bx = 0) {
  MouseRegisters r{function, bx, 0, 0};
  asm volatile("pushl %%ebp\n\tint $0x33\n\tpopl %%ebp"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
               :
               : "si", "di", "memory", "cc");
  return r;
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

// The handler of `vector` as a far pointer, segment in the high word (INT
// 21h AH=35h gives it in ES:BX).
inline uint32_t interrupt_vector(uint8_t vector) {
  uint16_t function = static_cast<uint16_t>(0x3500 | vector);
  uint16_t segment, offset;
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
               : "=r"(segment), "=b"(offset), "+a"(function)
               :
               : "memory");
  return static_cast<uint32_t>(segment) << 16 | offset;
}

// Makes the far pointer `handler` the handler of `vector` (INT 21h AH=25h
// takes it in DS:DX).
inline void set_interrupt_vector(uint8_t vector, uint32_t handler) {
  uint16_t function = static_cast<uint16_t>(0x2500 | vector);
  asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(function)
               : "r"(static_cast<uint16_t>(handler >> 16)), "d"(static_cast<uint16_t>(handler))
               : "memory");
}

// Makes `handler` (in this program) the handler of `vector`; the one it
// replaces goes to `chain`, for the handler to pass on to.
inline void hook_interrupt(uint8_t vector, void (*handler)(), uint32_t& chain) {
  chain = interrupt_vector(vector);
  set_interrupt_vector(vector, static_cast<uint32_t>(code_segment()) << 16 |
                                   static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler)));
}

// A pointer to a fixed offset of the program's own segment (the PSP's fields),
// laundered so that the compiler treats it as any other pointer.
template <typename T>
T* at_offset(uint16_t offset) {
  uintptr_t address = offset;
  asm("" : "+r"(address));
  return reinterpret_cast<T*>(address);
}

}  // namespace kt::dos
