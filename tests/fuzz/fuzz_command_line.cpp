// korvel's command line on the sim machine: the command tail cut into words
// (checked against the words a plain split gives), then the whole program
// with that tail and the keys that follow it in the input. Every run must end
// with a status of 0 to 8; waiting for ever is a hang.
//
// Input: the command tail, a NUL, then one byte a key; after them Enter is
// pressed until the program ends. When the input's last byte is 0xFF the
// key bytes come as redirected standard input instead.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ascii.hpp"
#include "common/split_args.hpp"
#include "menu/korvel.hpp"
#include "machine/sim/sim_machine.hpp"

namespace {

using namespace kt;
using namespace sim_keys;

constexpr Int kWordLimit = 10;
constexpr uint16_t kKeys[] = {kUp, kDown, kLeft, kRight, kEnter, kEsc, kSpace, kF1};

// The words of a tail as the console gives it: up to CR, blanks and tabs between, a-z upper-cased.
std::vector<std::string> plain_words(const std::string& tail) {
  std::vector<std::string> words;
  bool in_word = false;
  for (char c : tail.substr(0, tail.find('\r'))) {
    if (c == ' ' || c == '\t') {
      in_word = false;
      continue;
    }
    if (!in_word) words.emplace_back();
    in_word = true;
    words.back() += ascii_upper(c);
  }
  return words;
}

void check_split(Machine& machine, const std::string& tail) {
  std::vector<uint8_t> strings(40000);
  Runtime rt(machine, strings.data(), static_cast<uint16_t>(strings.size()), "FUZZ");
  Console console(rt);
  Text words[kWordLimit + 1];
  Int count = -1;
  split_args(console, count, words, kWordLimit);
  std::vector<std::string> want = plain_words(tail);
  if (want.size() > static_cast<size_t>(kWordLimit)) want.resize(kWordLimit);
  if (count != static_cast<Int>(want.size())) std::abort();
  for (Int i = 1; i <= count; ++i)
    if (std::string(reinterpret_cast<const char*>(words[i].data()), static_cast<size_t>(words[i].length())) !=
        want[static_cast<size_t>(i - 1)])
      std::abort();
  rt.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\0');
  const std::string tail = input.substr(0, end);
  std::string keys = end == std::string::npos ? "" : input.substr(end + 1);
  const bool redirected = !keys.empty() && static_cast<uint8_t>(keys.back()) == 0xFF;

  SimMachine sim;
  sim.set_tail(tail);
  sim.run([&](Machine& machine) { check_split(machine, tail); });

  if (redirected) {
    sim.redirect_stdin(keys);
  } else {
    uint64_t at = sim.now_ms();
    for (char key : keys) sim.add_key(at += 100, kKeys[static_cast<uint8_t>(key) % std::size(kKeys)]);
    for (int i = 0; i < 3; ++i) sim.add_key(at += 1000, kEnter);
  }
  int status = -1;
  try {
    status = sim.run([](Machine& machine) { run_korvel(machine); });
  } catch (const SimHang&) {
    std::abort();  // waits for a key that never comes
  }
  if (status < 0 || status > 8) std::abort();
  return 0;
}
