// Text to number, the rounding to an integer and tamsel's time word, on the
// sim machine: any text either gives a number or ends the program with a
// fatal error report, never anything else; plain integers are read exactly.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text_ops.hpp"
#include "delayexec/time_word.hpp"
#include "machine/sim/sim_machine.hpp"

namespace {

using namespace kt;

// Plain decimal integers of up to nine digits are read exactly.
bool plain_integer(const uint8_t* data, size_t size, long& value) {
  size_t digits = 0;
  for (size_t i = 0; i < size; ++i) {
    if (i == 0 && data[i] == '-') continue;
    if (data[i] < '0' || data[i] > '9') return false;
    ++digits;
  }
  if (digits == 0 || digits > 9) return false;
  value = std::strtol(std::string(reinterpret_cast<const char*>(data), size).c_str(), nullptr, 10);
  return true;
}

void read_number(Machine& machine, const uint8_t* data, size_t size) {
  std::vector<uint8_t> strings(8192);
  Runtime rt(machine, strings.data(), static_cast<uint16_t>(strings.size()), "FUZZ");
  const Text text(rt, data, static_cast<Int>(size));
  const Number value = to_number(rt, text);
  if (long exact = 0; plain_integer(data, size, exact) &&
                      (value.whole != static_cast<uint32_t>(std::labs(exact)) || value.fraction != Fraction::kBelowHalf)) {
    std::abort();
  }

  Text hour, minute;
  if (read_time_word(rt, text, hour, minute)) {
    const Int h = round_to_int(rt, to_number(rt, hour)), m = round_to_int(rt, to_number(rt, minute));
    if (hour.length() != 2 || minute.length() != 2 || h < 0 || h > 23 || m < 0 || m > 59) std::abort();
  }

  const Int rounded = round_to_int(rt, value);  // ends the program when out of range
  if ((rounded < 0) != value.negative && rounded != 0) std::abort();
  rt.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 300) return 0;  // the reader looks at 255 characters
  // One machine for many runs, as setting one up costs more than a run;
  // renewed before the reports it keeps grow large. (The number reader
  // keeps no state between runs, so a finding replays on its own.)
  static SimMachine sim;
  if (sim.console_out_bytes().size() > (1u << 20)) sim = SimMachine();
  sim.redirect_stdout();  // a fatal error report ends at once, without waiting for a key
  sim.run([&](Machine& machine) { read_number(machine, data, size); });
  return 0;
}
