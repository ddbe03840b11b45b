// Text to number and round to an integer, in integer arithmetic only, so
// that a PC without a coprocessor runs them. The results are those of the
// text's correctly rounded double: the conversion never forms that double,
// it finds where the double lies against the half-way point between two
// whole numbers by comparing the text's digits with exact decimal bounds.
#include "common/text_ops.hpp"

#include "common/ascii.hpp"

namespace kt {
namespace {

constexpr Int kMaxRead = 255;
// An exponent this large already puts any mantissa of 255 characters far
// beyond a double's range, or far below its smallest step.
constexpr int32_t kExponentLimit = 10000;
// Above this a whole part takes one more digit only by passing 2^32 - 1.
constexpr uint32_t kWholeSaturation = 429496728;

// Reads the characters of a text, at most 255 of them.
class Reader {
 public:
  explicit Reader(const Text& text) : text_(text), end_(text.length() < kMaxRead ? text.length() : kMaxRead) {}
  int peek() const { return at_ < end_ ? text_[at_] : -1; }
  void next() { ++at_; }
  Int at() const { return at_; }
  // Skips the blanks, tabs, LF and CR that a decimal number may hold anywhere.
  int peek_skipping() {
    while (at_ < end_ && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) ++at_;
    return peek();
  }

 private:
  const Text& text_;
  Int end_;
  Int at_ = 0;
};

// --- Reading the text ----------------------------------------------------------

// A decimal number as written: where its mantissa stands in the text (its
// digits, with blanks and a point among them) and its exponent.
struct DecimalText {
  bool negative = false;
  bool has_digits = false;
  bool integral = true;  // written without a point or an exponent
  Int start = 0;
  Int end = 0;
  int32_t digits_before_point = 0;
  int32_t exponent = 0;
};

// An optional + or -; true for -.
bool read_sign(Reader& in) {
  if (in.peek_skipping() != '+' && in.peek() != '-') return false;
  bool negative = in.peek() == '-';
  in.next();
  return negative;
}

// A run of digits of the mantissa; their count.
int32_t read_mantissa_digits(Reader& in, DecimalText& number) {
  int32_t count = 0;
  while (is_digit(in.peek_skipping())) {
    in.next();
    number.end = in.at();
    number.has_digits = true;
    ++count;
  }
  return count;
}

// E or D, an optional sign and digits; none count as 0.
void read_exponent(Reader& in, DecimalText& number) {
  int mark = ascii_upper(in.peek_skipping());
  if (mark != 'E' && mark != 'D') return;
  number.integral = false;
  in.next();
  bool negative = read_sign(in);
  int32_t exponent = 0;
  while (is_digit(in.peek_skipping())) {
    if (exponent < kExponentLimit) exponent = exponent * 10 + (in.peek() - '0');
    in.next();
  }
  number.exponent = negative ? -exponent : exponent;
}

DecimalText read_decimal(Reader& in) {
  DecimalText number;
  number.negative = read_sign(in);
  in.peek_skipping();
  number.start = in.at();
  number.digits_before_point = read_mantissa_digits(in, number);
  if (in.peek() == '.') {
    number.integral = false;
    in.next();
    read_mantissa_digits(in, number);
  }
  if (number.has_digits) read_exponent(in, number);
  return number;
}

// &H and &O numbers: up to 4 digits are a 16-bit value, up to 8 a 32-bit
// one, both taken as signed; more is an overflow.
Number based_number(Runtime& rt, Reader& in) {
  int base = 8;
  if (ascii_upper(in.peek()) == 'H') {
    base = 16;
    in.next();
  } else if (ascii_upper(in.peek()) == 'O') {
    in.next();
  }
  uint32_t value = 0;
  for (;;) {
    int ch = ascii_upper(in.peek());
    int digit = is_digit(ch) ? ch - '0' : (base == 16 && ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
    if (digit < 0 || digit >= base) break;
    if ((value >> (base == 16 ? 28 : 29)) != 0) rt.fail(Error::kOverflow);
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    in.next();
  }
  int32_t signed_value = value <= 0xFFFF ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
  Number number;
  number.negative = signed_value < 0;
  number.whole = number.negative ? 0u - static_cast<uint32_t>(signed_value) : static_cast<uint32_t>(signed_value);
  return number;
}

// The type mark after a number: # and ! always fit; % and & only a number
// written as a whole one, in their range.
void check_type_mark(Runtime& rt, int mark, bool integral, const Number& number) {
  const uint32_t magnitude = number.whole;
  if (mark == '%' && !(integral && magnitude <= (number.negative ? 32768u : 32767u))) rt.fail(Error::kTypeMismatch);
  if (mark == '&' && !(integral && magnitude <= (number.negative ? 0x80000000u : 0x7FFFFFFFu))) {
    rt.fail(Error::kTypeMismatch);
  }
}

// --- The mantissa's digits and exact decimal bounds -----------------------------

// The mantissa's digits as the text has them, blanks and the point passed
// over, after a number of zeros put first; zeros again after the last.
class Digits {
 public:
  Digits(const Text& text, Int start, Int end) : text_(text), at_(start), end_(end) {}

  int next() {
    if (zeros_first_ > 0) {
      --zeros_first_;
      return 0;
    }
    while (at_ < end_ && !is_digit(text_[at_])) ++at_;
    return at_ < end_ ? text_[at_++] - '0' : 0;
  }
  // Passes over the zeros before the first other digit; their count.
  int32_t skip_zeros() {
    int32_t count = 0;
    for (; at_ < end_ && (text_[at_] == '0' || !is_digit(text_[at_])); ++at_) count += text_[at_] == '0';
    return count;
  }
  bool rest_is_zero() const {
    for (Int i = at_; i < end_; ++i) {
      if (is_digit(text_[i]) && text_[i] != '0') return false;
    }
    return true;
  }
  void put_zeros_first(int32_t count) { zeros_first_ = count; }

 private:
  const Text& text_;
  Int at_;
  Int end_;
  int32_t zeros_first_ = 0;
};

// Decimal digits, the most significant first: one a byte, or two (packed).
struct DigitTable {
  const uint8_t* bytes;
  int count;
  bool packed;

  int operator[](int i) const { return packed ? (bytes[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 15 : bytes[i]; }
};

// The digits to come against a table's, then zeros: negative, 0 or positive.
int compare_digits(Digits digits, const DigitTable& table) {
  for (int i = 0; i < table.count; ++i) {
    int difference = digits.next() - table[i];
    if (difference != 0) return difference;
  }
  return digits.rest_is_zero() ? 0 : 1;
}

// Magnitudes from 2^1024 - 2^970 up, half-way between the largest double and
// 2^1024, round to infinity. That bound is an integer of 309 digits, here
// packed two to a byte, worked out by the compiler.
constexpr int kOverflowDigits = 309;

struct PackedDigits {
  uint8_t bytes[(kOverflowDigits + 1) / 2];
};

constexpr PackedDigits overflow_bound() {
  uint8_t digits[kOverflowDigits] = {};  // the least significant first
  uint64_t start = (uint64_t{1} << 54) - 1;
  for (int i = 0; start != 0; ++i, start /= 10) digits[i] = static_cast<uint8_t>(start % 10);
  constexpr int kBitsAtOnce = 26;
  for (int bits = 970; bits > 0; bits -= kBitsAtOnce) {
    const int shift = bits < kBitsAtOnce ? bits : kBitsAtOnce;
    uint64_t carry = 0;
    for (uint8_t& digit : digits) {
      uint64_t value = (uint64_t{digit} << shift) + carry;
      digit = static_cast<uint8_t>(value % 10);
      carry = value / 10;
    }
  }
  PackedDigits packed{};
  for (int i = 0; i < kOverflowDigits; ++i) {
    const int from_top = kOverflowDigits - 1 - i;
    packed.bytes[from_top / 2] |= static_cast<uint8_t>(digits[i] << (from_top % 2 == 0 ? 4 : 0));
  }
  return packed;
}

constexpr PackedDigits kOverflowBound = overflow_bound();

// Whether a magnitude of 0.d1d2... * 10^exponent rounds to infinity.
bool beyond_double(const Digits& significant, int32_t exponent) {
  if (exponent != kOverflowDigits) return exponent > kOverflowDigits;
  return compare_digits(significant, DigitTable{kOverflowBound.bytes, kOverflowDigits, true}) >= 0;
}

// The finest spacing that matters: a double near 1/2 lies 2^-54 above it.
constexpr int kFinestStep = 55;

// The b digits after the point of 1/2 + sign * 2^-b (4 <= b <= 55), into
// `out`. 2^-b comes from halving 1/2 again and again; its first digit is 0
// and its last 5, so 1/2 + 2^-b is 5 and the rest of its digits, and
// 1/2 - 2^-b is 4 and their complement to 9, but for the last: 10 - 5.
DigitTable half_plus_step(int b, int sign, uint8_t (&out)[kFinestStep]) {
  out[0] = 5;
  for (int i = 1; i < b; ++i) out[i] = 0;
  for (int halvings = 1; halvings < b; ++halvings) {
    int carry = 0;
    for (int i = 0; i < b; ++i) {
      const int value = carry * 10 + out[i];
      out[i] = static_cast<uint8_t>(value >> 1);
      carry = value & 1;
    }
  }
  out[0] = sign > 0 ? 5 : 4;
  if (sign < 0) {
    for (int i = 1; i < b - 1; ++i) out[i] = static_cast<uint8_t>(9 - out[i]);
    out[b - 1] = 5;
  }
  return DigitTable{out, b, false};
}

int floor_log2(uint32_t value) {
  int log = 0;
  while (value >>= 1) ++log;
  return log;
}

// --- The value ---------------------------------------------------------------

// The first `exponent` significant digits of 0.d1d2... * 10^exponent, taken
// from `digits`, which is left at the first digit after the point (the
// fraction's leading zeros put first). kWholeLimit when it is that or more.
uint32_t read_whole(Digits& digits, int32_t exponent) {
  if (exponent <= 0) {
    digits.put_zeros_first(-exponent);
    return 0;
  }
  uint32_t whole = 0;
  for (int32_t i = 0; i < exponent; ++i) {
    if (whole > kWholeSaturation) return kWholeLimit;
    whole = whole * 10 + static_cast<uint32_t>(digits.next());
  }
  return whole;
}

// Where the fraction lies against 1/2 once the number is a double. The
// doubles near whole + 1/2 lie 2^(e-52) apart, e = floor(log2(whole)), so the
// one at whole + 1/2 takes every number within half of that, ties included
// (its last bit is 0). 1/2 itself is a power of two: the step below it is
// half the step above.
Fraction fraction_against_half(const Digits& fraction, uint32_t whole) {
  const int below = whole == 0 ? kFinestStep : 53 - floor_log2(whole);
  const int above = whole == 0 ? kFinestStep - 1 : below;
  uint8_t bound[kFinestStep];
  if (compare_digits(fraction, half_plus_step(below, -1, bound)) < 0) return Fraction::kBelowHalf;
  if (compare_digits(fraction, half_plus_step(above, +1, bound)) <= 0) return Fraction::kHalf;
  return Fraction::kAboveHalf;
}

Number decimal_value(Runtime& rt, const Text& text, const DecimalText& written) {
  Number number;
  number.negative = written.negative;
  Digits digits(text, written.start, written.end);
  // The magnitude is 0.d1d2... * 10^exponent, d1 its first digit other than 0.
  const int32_t exponent = written.digits_before_point - digits.skip_zeros() + written.exponent;
  if (digits.rest_is_zero()) return number;
  if (beyond_double(digits, exponent)) rt.fail(Error::kOverflow);
  number.whole = read_whole(digits, exponent);
  if (number.whole != kWholeLimit) number.fraction = fraction_against_half(digits, number.whole);
  return number;
}

bool rounds_up(const Number& number) {
  return number.fraction == Fraction::kAboveHalf || (number.fraction == Fraction::kHalf && (number.whole & 1) != 0);
}

}  // namespace

Number to_number(Runtime& rt, const Text& text) {
  Reader in(text);
  if (in.peek_skipping() == '&') {
    in.next();
    Number number = based_number(rt, in);
    check_type_mark(rt, in.peek(), true, number);
    return number;
  }
  const DecimalText written = read_decimal(in);
  if (!written.has_digits) return Number{};
  Number number = decimal_value(rt, text, written);
  check_type_mark(rt, in.peek_skipping(), written.integral, number);
  return number;
}

Int round_to_int(Runtime& rt, const Number& number) {
  const uint32_t limit = number.negative ? 32768u : 32767u;
  if (number.whole > limit) rt.fail(Error::kOverflow);
  const uint32_t magnitude = number.whole + (rounds_up(number) ? 1u : 0u);
  if (magnitude > limit) rt.fail(Error::kOverflow);
  return static_cast<Int>(number.negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude));
}

}  // namespace kt
