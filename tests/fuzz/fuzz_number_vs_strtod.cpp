// Text to number and the rounding to an integer, done in integers, against
// the same rules done with doubles: the host's strtod gives the text's
// correctly rounded double, which is then infinite ("Overflow"), refused by
// its type mark ("Type mismatch"), or rounded half to even to an integer
// that must lie in -32768 to 32767 ("Overflow"). Both must give the same
// outcome for every text. (&H and &O numbers are whole from the start and
// need no double: the unit tests look at them.)
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text_ops.hpp"
#include "machine/sim/sim_machine.hpp"

namespace {

using namespace kt;

constexpr size_t kMaxRead = 255;

bool blank(int ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
bool digit(int ch) { return ch >= '0' && ch <= '9'; }

// The text read by the rules with doubles; false for an &-number.
bool by_doubles(const std::string& whole_text, std::string& outcome) {
  const std::string text = whole_text.substr(0, kMaxRead);
  size_t i = 0;
  auto at = [&]() -> int { return i < text.size() ? static_cast<unsigned char>(text[i]) : -1; };
  auto at_skipping = [&]() {
    while (blank(at())) ++i;
    return at();
  };
  auto take_digits = [&](std::string& into) {
    while (digit(at_skipping())) into += text[i++];
  };
  auto take_sign = [&](std::string& into) {
    if (at_skipping() == '+' || at() == '-') into += text[i++];
  };

  if (at_skipping() == '&') return false;
  std::string number;
  take_sign(number);
  std::string mantissa;
  take_digits(mantissa);
  bool integral = true;
  if (at() == '.') {
    integral = false;
    ++i;
    mantissa += '.';
    take_digits(mantissa);
  }
  if (mantissa.empty() || mantissa == ".") {
    outcome = "0";
    return true;
  }
  number += "0" + mantissa + "e";
  if (std::toupper(at_skipping()) == 'E' || std::toupper(at()) == 'D') {
    integral = false;
    ++i;
    take_sign(number);
    take_digits(number);
  }
  if (number.back() == 'e' || number.back() == '+' || number.back() == '-') number += '0';

  const double value = std::strtod(number.c_str(), nullptr);
  const int mark = at_skipping();
  if (std::isinf(value)) {
    outcome = "Overflow";
  } else if ((mark == '%' && !(integral && value >= -32768.0 && value <= 32767.0)) ||
             (mark == '&' && !(integral && value >= -2147483648.0 && value <= 2147483647.0))) {
    outcome = "Type mismatch";
  } else {
    const double rounded = std::nearbyint(value);  // the default rounding: half to even
    outcome = rounded < -32768.0 || rounded > 32767.0 ? "Overflow" : std::to_string(static_cast<int>(rounded));
  }
  return true;
}

// The text read by the core on the sim machine: the integer, or the message
// of the fatal error report.
std::string by_integers(SimMachine& sim, const std::string& text) {
  std::string outcome;
  const size_t report_start = sim.console_out_bytes().size();
  sim.run([&](Machine& machine) {
    std::vector<uint8_t> strings(2048);
    Runtime rt(machine, strings.data(), static_cast<uint16_t>(strings.size()), "FUZZ");
    const Text number(rt, reinterpret_cast<const uint8_t*>(text.data()), static_cast<Int>(text.size()));
    outcome = std::to_string(round_to_int(rt, to_number(rt, number)));
    rt.end();
  });
  const std::string report = sim.console_out_bytes().substr(report_start);
  const size_t message_end = report.find(" in module");
  if (message_end != std::string::npos) outcome = report.substr(2, message_end - 2);  // after CR LF
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 300) return 0;  // the reader looks at 255 characters
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string expected;
  if (!by_doubles(text, expected)) return 0;
  // One machine for many runs, renewed before its report grows large.
  static SimMachine sim;
  if (sim.console_out_bytes().size() > (1u << 20)) sim = SimMachine();
  sim.redirect_stdout();  // a fatal error report ends at once, without waiting for a key
  const std::string seen = by_integers(sim, text);
  if (seen != expected) {
    std::fprintf(stderr, "number_vs_strtod: \"%s\": integers give %s, doubles %s\n", text.c_str(), seen.c_str(),
                 expected.c_str());
    std::abort();
  }
  return 0;
}
