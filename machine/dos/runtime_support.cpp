// What the compiler may call on its own in a program without a C or C++
// runtime: the memory routines and the handler of a pure virtual call.
// A .COM has ES = DS, so the string instructions work on near pointers.
#include <cstddef>

extern "C" {

void* memcpy(void* dest, const void* src, size_t n) {
  void* d = dest;
  asm volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(n) : : "memory");
  return dest;
}

void* memmove(void* dest, const void* src, size_t n) {
  if (dest <= src || static_cast<const char*>(src) + n <= dest) return memcpy(dest, src, n);
  // Overlapping with the destination above: copy from the last byte down.
  void* d = static_cast<char*>(dest) + n - 1;
  const void* s = static_cast<const char*>(src) + n - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
  return dest;
}

void* memset(void* dest, int value, size_t n) {
  void* d = dest;
  asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(value) : "memory");
  return dest;
}

int memcmp(const void* a, const void* b, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(a);
  const unsigned char* q = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != q[i]) return p[i] - q[i];
  }
  return 0;
}

// Never called: every machine object is complete before the core runs.
// Should it happen, the program ends with status 0.
void __cxa_pure_virtual() {
  asm volatile("movw $0x4C00, %ax\n\tint $0x21");
  __builtin_unreachable();
}

}
