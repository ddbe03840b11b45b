// The operations on texts and numbers, with their edge rules. Positions are
// 1-based. A count or position out of range is the fatal error
// "Illegal function call" of the module that is running.
#pragma once

#include "common/text.hpp"

namespace kt {

// a followed by b; longer than 32767 bytes fails.
Text join(Runtime& rt, const Text& a, const Text& b);
// The first n characters (all of them when n is at least the length).
Text left(Runtime& rt, const Text& text, Int n);
// The last n characters.
Text right(Runtime& rt, const Text& text, Int n);
// Up to n characters from position start; empty when start is beyond the end.
Text middle(Runtime& rt, const Text& text, Int start, Int n = kMaxTextLength);
// Position of the first occurrence of pattern at or after start, 0 when none.
Int find(Runtime& rt, Int start, const Text& text, const Text& pattern);
Int find(Runtime& rt, const Text& text, const Text& pattern);
// A text of one character of code 0 to 255.
Text character(Runtime& rt, Int code);
// The code of the first character.
Int code(Runtime& rt, const Text& text);
// n blanks.
Text blanks(Runtime& rt, Int n);
// n copies of the first character of text.
Text repeated(Runtime& rt, Int n, const Text& text);
// Copies characters of replacement over target from position start; the
// target keeps its length.
void overwrite(Runtime& rt, Text& target, Int start, const Text& replacement, Int n = kMaxTextLength);
// The string order: negative, 0 or positive as a is less than, equal to or
// greater than b. Bytes compare unsigned; a prefix is the smaller.
int compare(const Text& a, const Text& b);

// A number as the programs use it: the text's correctly rounded double,
// kept as its sign, its whole part and where the rest lies against one half,
// in integers only (a PC without a coprocessor needs no floating point).
enum class Fraction : uint8_t { kBelowHalf, kHalf, kAboveHalf };
// A whole part of this or more.
inline constexpr uint32_t kWholeLimit = 0xFFFFFFFF;
struct Number {
  bool negative = false;
  uint32_t whole = 0;  // of the magnitude; kWholeLimit stands for any larger one
  Fraction fraction = Fraction::kBelowHalf;  // an exact 0 included
};

// Text to number: blanks, tabs, CR and LF skipped anywhere in a decimal
// number; sign, digits, point, E or D exponent; &H and &O (or &) bases; the
// type marks # ! % &. Fails with "Type mismatch", or with "Overflow" where
// the double would be infinite.
Number to_number(Runtime& rt, const Text& text);
// The nearest integer, an exact half going to the even neighbour; outside
// -32768 to 32767 fails with "Overflow".
Int round_to_int(Runtime& rt, const Number& number);

}  // namespace kt
