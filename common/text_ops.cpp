/*
 * Each operation checks its arguments, clamps counts to the text, and then copies through slice or
 * fills an uninitialized Text.
 */
#include "common/text_ops.hpp"

#include <string.h>

namespace kt {
namespace {

Text slice(Runtime& rt, const Text& text, Int from, Int count) {
  return Text(rt, text.data() + from, count);
}

}  // namespace

Text join(Runtime& rt, const Text& a, const Text& b) {
  // The sum is taken in 32 bits so two long texts cannot wrap: 30000 + 5000 gives 35000, which
  // fails.
  int32_t length = static_cast<int32_t>(a.length()) + b.length();
  if (length > kMaxTextLength) rt.fail(Error::kIllegalFunctionCall);
  Text result = Text::uninitialized(rt, static_cast<Int>(length));
  if (a.length() > 0) memcpy(result.bytes(), a.data(), static_cast<size_t>(a.length()));
  if (b.length() > 0) memcpy(result.bytes() + a.length(), b.data(), static_cast<size_t>(b.length()));
  return result;
}

Text left(Runtime& rt, const Text& text, Int n) {
  if (n < 0) rt.fail(Error::kIllegalFunctionCall);
  return slice(rt, text, 0, n < text.length() ? n : text.length());
}

Text right(Runtime& rt, const Text& text, Int n) {
  if (n < 0) rt.fail(Error::kIllegalFunctionCall);
  Int count = n < text.length() ? n : text.length();
  // For "ABCDE" with n = 2, count is 2 and the slice starts at index 3, giving "DE".
  return slice(rt, text, static_cast<Int>(text.length() - count), count);
}

Text middle(Runtime& rt, const Text& text, Int start, Int n) {
  if (start < 1 || n < 0) rt.fail(Error::kIllegalFunctionCall);
  // A start past the end yields an empty text and does not fail.
  if (start > text.length()) return Text();
  Int rest = static_cast<Int>(text.length() - start + 1);
  // For "ABCDE" with start 2 and n 10, rest is 4, so the result is "BCDE".
  return slice(rt, text, static_cast<Int>(start - 1), n < rest ? n : rest);
}

Int find(Runtime& rt, Int start, const Text& text, const Text& pattern) {
  if (start < 1) rt.fail(Error::kIllegalFunctionCall);
  // An empty text gives 0 even for an empty pattern; an empty pattern in a non-empty text matches
  // at start itself.
  if (text.empty()) return 0;
  if (pattern.empty()) return start <= text.length() ? start : 0;
  // Searching "ABAB" for "AB" from 2 tests index 1 ("BA"), then index 2, which matches and returns
  // 3.
  for (int32_t at = start - 1; at + pattern.length() <= text.length(); ++at) {
    if (memcmp(text.data() + at, pattern.data(), static_cast<size_t>(pattern.length())) == 0) {
      return static_cast<Int>(at + 1);
    }
  }
  return 0;
}

Int find(Runtime& rt, const Text& text, const Text& pattern) { return find(rt, 1, text, pattern); }

Text character(Runtime& rt, Int code) {
  if (code < 0 || code > 255) rt.fail(Error::kIllegalFunctionCall);
  uint8_t byte = static_cast<uint8_t>(code);
  return Text(rt, &byte, 1);
}

Int code(Runtime& rt, const Text& text) {
  if (text.empty()) rt.fail(Error::kIllegalFunctionCall);
  return text[0];
}

Text blanks(Runtime& rt, Int n) {
  if (n < 0) rt.fail(Error::kIllegalFunctionCall);
  Text result = Text::uninitialized(rt, n);
  if (n > 0) memset(result.bytes(), ' ', static_cast<size_t>(n));
  return result;
}

Text repeated(Runtime& rt, Int n, const Text& text) {
  // Only the first byte of text is used, and an empty text fails even when n is 0.
  if (text.empty() || n < 0) rt.fail(Error::kIllegalFunctionCall);
  Text result = Text::uninitialized(rt, n);
  if (n > 0) memset(result.bytes(), text[0], static_cast<size_t>(n));
  return result;
}

void overwrite(Runtime& rt, Text& target, Int start, const Text& replacement, Int n) {
  if (start < 1 || start > target.length() || n < 0) rt.fail(Error::kIllegalFunctionCall);
  Int count = n;
  if (replacement.length() < count) count = replacement.length();
  Int rest = static_cast<Int>(target.length() - start + 1);
  // The count is the smallest of n, the replacement length and the room left. "HELLO" overwritten
  // at 4 by "XYZ" becomes "HELXY".
  if (rest < count) count = rest;
  // memmove allows the replacement to share bytes with the target.
  if (count > 0) memmove(target.bytes() + start - 1, replacement.data(), static_cast<size_t>(count));
}

int compare(const Text& a, const Text& b) {
  Int shorter = a.length() < b.length() ? a.length() : b.length();
  for (Int i = 0; i < shorter; ++i) {
    // Both bytes are uint8_t, so codes above 127 sort after ASCII.
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return a.length() == b.length() ? 0 : (a.length() < b.length() ? -1 : 1);
}

}  // namespace kt
