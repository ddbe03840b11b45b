#include "delayexec/time_word.hpp"

#include "common/ascii.hpp"
#include "common/text_ops.hpp"

namespace kt {
namespace {

constexpr Int kLowest = 0;
constexpr Int kHighestHour = 23;
constexpr Int kHighestMinute = 59;

bool two_digits(const Text& field) { return field.length() == 2 && is_digit(field[0]) && is_digit(field[1]); }

// A field of two digits is a whole number: its rounded value is its value.
bool within(Runtime& rt, const Text& field, Int highest) {
  Int value = round_to_int(rt, to_number(rt, field));
  return value >= kLowest && value <= highest;
}

}  // namespace

bool read_time_word(Runtime& rt, const Text& word, Text& hour, Text& minute) {
  Text zero(rt, "0");
  Text time = word;
  // 3:15 is 03:15: a digit that a non-digit follows is the whole hour.
  if (time.length() >= 1 && is_digit(time[0]) && (time.length() == 1 || !is_digit(time[1]))) {
    time = join(rt, zero, time);
  }
  // 15:5 is 15:05. A digit separator (1234) is not read this way: it is
  // more likely a mistyped 12:34 than 12:04.
  if (time.length() == 4 && !is_digit(time[2]) && is_digit(time[3])) {
    time = join(rt, left(rt, time, 3), join(rt, zero, right(rt, time, 1)));
  }
  Text hour_field = left(rt, time, 2);
  Text minute_field = middle(rt, time, 4, 2);
  if (!two_digits(hour_field) || !two_digits(minute_field)) return false;
  if (!within(rt, hour_field, kHighestHour) || !within(rt, minute_field, kHighestMinute)) return false;
  hour = hour_field;
  minute = minute_field;
  return true;
}

}  // namespace kt
