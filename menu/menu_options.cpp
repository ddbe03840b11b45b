#include "menu/menu_options.hpp"

#include "common/ascii.hpp"
#include "common/environment_string.hpp"

namespace kt {
namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == ','; }

// Whether the word of `length` characters at `word` is `name` in any case.
bool word_is(const char* word, int length, const char* name) {
  int i = 0;
  for (; i < length && name[i] != 0; ++i) {
    if (ascii_upper(word[i]) != name[i]) return false;
  }
  return i == length && name[i] == 0;
}

// The number that follows `name` (such as "TIMEOUT=") in the word, when it is
// all decimal digits and lies in 1..limit; 0 otherwise.
Int number_after(const char* word, int length, const char* name, Int limit) {
  int at = 0;
  for (; name[at] != 0; ++at) {
    if (at == length || ascii_upper(word[at]) != name[at]) return 0;
  }
  if (at == length) return 0;
  int32_t value = 0;
  for (; at < length; ++at) {
    if (!is_digit(word[at])) return 0;
    value = value * 10 + (word[at] - '0');
    if (value > limit) return 0;
  }
  return static_cast<Int>(value);
}

void apply_word(MenuOptions& options, const char* word, int length) {
  if (word_is(word, length, "KEYS")) options.keys = true;
  else if (word_is(word, length, "MOUSE")) options.mouse = true;
  else if (Int line = number_after(word, length, "DEFAULT=", kMaxMenuLines)) options.default_line = line;
  else if (Int seconds = number_after(word, length, "TIMEOUT=", kMaxTimeoutSeconds)) options.timeout_seconds = seconds;
}

}  // namespace

MenuOptions parse_menu_options(const char* value) {
  MenuOptions options;
  for (int at = 0; value[at] != 0;) {
    if (is_separator(value[at])) {
      ++at;
      continue;
    }
    int end = at;
    while (value[end] != 0 && !is_separator(value[end])) ++end;
    apply_word(options, value + at, end - at);
    at = end;
  }
  return options;
}

MenuOptions menu_options(Runtime& rt) {
  const EnvironmentString value(rt, "KORVEL_OPTIONS=");
  return value.present() ? parse_menu_options(value.value()) : MenuOptions{};
}

}  // namespace kt
