// Text to number and round to an integer.
#include "common/text_ops.hpp"

namespace kt {
namespace {

constexpr Int kMaxRead = 255;

// Reads the characters of a text, at most 255 of them.
class Reader {
 public:
  explicit Reader(const Text& text) : text_(text), end_(text.length() < kMaxRead ? text.length() : kMaxRead) {}
  int peek() const { return at_ < end_ ? text_[at_] : -1; }
  void next() { ++at_; }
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

bool is_digit(int ch) { return ch >= '0' && ch <= '9'; }

int upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; }

double power_of_ten(int exponent) {
  double result = 1, base = 10;
  for (int e = exponent; e > 0; e >>= 1, base *= base) {
    if (e & 1) result *= base;
  }
  return result;
}

bool is_infinite(double value) { return value > 1.7976931348623157e308 || value < -1.7976931348623157e308; }

// The type mark after a number: # and ! always fit; % and & only an integer
// in their range.
void check_type_mark(Runtime& rt, int mark, bool integral, double value) {
  if (mark == '%' && !(integral && value >= -32768.0 && value <= 32767.0)) rt.fail(Error::kTypeMismatch);
  if (mark == '&' && !(integral && value >= -2147483648.0 && value <= 2147483647.0)) rt.fail(Error::kTypeMismatch);
}

// &H and &O numbers: up to 4 digits are a 16-bit value, up to 8 a 32-bit
// one, both taken as signed; more is an overflow.
double based_number(Runtime& rt, Reader& in) {
  int base = 8;
  if (upper(in.peek()) == 'H') {
    base = 16;
    in.next();
  } else if (upper(in.peek()) == 'O') {
    in.next();
  }
  uint32_t value = 0;
  for (;;) {
    int ch = upper(in.peek());
    int digit = is_digit(ch) ? ch - '0' : (base == 16 && ch >= 'A' && ch <= 'F') ? ch - 'A' + 10 : -1;
    if (digit < 0 || digit >= base) break;
    if ((value >> (base == 16 ? 28 : 29)) != 0) rt.fail(Error::kOverflow);
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    in.next();
  }
  if (value <= 0xFFFF) return static_cast<int16_t>(value);
  return static_cast<int32_t>(value);
}

}  // namespace

double to_number(Runtime& rt, const Text& text) {
  Reader in(text);
  if (in.peek_skipping() == '&') {
    in.next();
    double value = based_number(rt, in);
    check_type_mark(rt, in.peek(), true, value);
    return value;
  }
  bool negative = false;
  if (in.peek_skipping() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    in.next();
  }
  double mantissa = 0;
  int scale = 0;  // power of ten the mantissa is to be multiplied by
  bool digits = false, integral = true;
  while (is_digit(in.peek_skipping())) {
    mantissa = mantissa * 10 + (in.peek() - '0');
    digits = true;
    in.next();
  }
  if (in.peek() == '.') {
    integral = false;
    in.next();
    while (is_digit(in.peek_skipping())) {
      mantissa = mantissa * 10 + (in.peek() - '0');
      --scale;
      digits = true;
      in.next();
    }
  }
  if (!digits) return 0;
  int mark = upper(in.peek_skipping());
  if (mark == 'E' || mark == 'D') {
    integral = false;
    in.next();
    bool negative_exponent = false;
    if (in.peek_skipping() == '+' || in.peek() == '-') {
      negative_exponent = in.peek() == '-';
      in.next();
    }
    int exponent = 0;
    while (is_digit(in.peek_skipping())) {
      if (exponent < 10000) exponent = exponent * 10 + (in.peek() - '0');
      in.next();
    }
    scale += negative_exponent ? -exponent : exponent;
  }
  double value = mantissa;
  if (value != 0) {
    if (scale > 0) value *= power_of_ten(scale);
    // Divide in two steps below the smallest power a double holds.
    for (int s = -scale; s > 0; s -= 300) value /= power_of_ten(s < 300 ? s : 300);
  }
  if (is_infinite(value)) rt.fail(Error::kOverflow);
  if (negative) value = -value;
  check_type_mark(rt, in.peek_skipping(), integral, value);
  return value;
}

Int round_to_int(Runtime& rt, double value) {
  if (!(value > -32769.0 && value < 32768.0)) rt.fail(Error::kOverflow);
  int32_t floor = static_cast<int32_t>(value);
  if (value < floor) --floor;
  double fraction = value - floor;
  int32_t result = floor;
  if (fraction > 0.5 || (fraction == 0.5 && (floor & 1))) ++result;
  if (result < -32768 || result > 32767) rt.fail(Error::kOverflow);
  return static_cast<Int>(result);
}

}  // namespace kt
