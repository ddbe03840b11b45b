/*
 * A Text owns one block in the runtime's StringSpace, and an empty text owns none. A copy
 * allocates a new block. A move hands over the pointer and leaves the source empty. Release
 * returns the block when the text is destroyed or reassigned.
 */
#include "common/text.hpp"

#include <string.h>

namespace kt {

Text::Text(Runtime& rt, const uint8_t* bytes, Int length) { assign(&rt, bytes, length); }

Text::Text(Runtime& rt, const char* cstr) {
  size_t length = 0;
  while (cstr[length] != 0) ++length;
  // A length is counted in size_t first, so a string longer than any Int fails here instead of
  // wrapping when cast.
  if (length > static_cast<size_t>(kMaxTextLength)) rt.fail(Error::kIllegalFunctionCall);
  assign(&rt, reinterpret_cast<const uint8_t*>(cstr), static_cast<Int>(length));
}

Text::Text(const Text& other) { assign(other.rt_, other.data_, other.length_); }

Text::Text(Text&& other) noexcept : rt_(other.rt_), data_(other.data_), length_(other.length_) {
  other.data_ = nullptr;
  other.length_ = 0;
}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    // The copy is made before this text releases its block, so a failed allocation leaves the old
    // contents in place.
    Text copy(other);
    *this = static_cast<Text&&>(copy);
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    release();
    rt_ = other.rt_;
    data_ = other.data_;
    length_ = other.length_;
    other.data_ = nullptr;
    other.length_ = 0;
  }
  return *this;
}

Text::~Text() { release(); }

Text Text::uninitialized(Runtime& rt, Int length) {
  Text text;
  text.rt_ = &rt;
  if (length > 0) {
    text.data_ = rt.strings().allocate(static_cast<uint16_t>(length));
    if (text.data_ == nullptr) rt.fail(Error::kOutOfStringSpace);
    text.length_ = length;
  }
  return text;
}

void Text::assign(Runtime* rt, const uint8_t* bytes, Int length) {
  rt_ = rt;
  // Fields are cleared first, so a zero or negative length leaves an empty text with no block.
  data_ = nullptr;
  length_ = 0;
  if (length <= 0) return;
  data_ = rt->strings().allocate(static_cast<uint16_t>(length));
  if (data_ == nullptr) rt->fail(Error::kOutOfStringSpace);
  memcpy(data_, bytes, static_cast<size_t>(length));
  length_ = length;
}

void Text::release() {
  if (data_ != nullptr) rt_->strings().release(data_);
  data_ = nullptr;
  length_ = 0;
}

}  // namespace kt
