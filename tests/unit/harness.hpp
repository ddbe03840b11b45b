// Runs a piece of the core on the sim machine with a fresh runtime and console.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/console.hpp"
#include "common/text_ops.hpp"
#include "machine/sim/sim_machine.hpp"

namespace kt::test {

struct Harness {
  SimMachine sim;
  std::vector<uint8_t> strings = std::vector<uint8_t>(40000);

  // Runs `body`, then ends the program as the programs do; returns the status.
  int run(const std::function<void(Runtime&, Console&)>& body, const char* module = "KORVEL") {
    return sim.run([&](Machine& machine) {
      Runtime rt(machine, strings.data(), static_cast<uint16_t>(strings.size()), module);
      Console console(rt);
      body(rt, console);
      rt.end();
    });
  }

  // The fatal error line that a run wrote, without its CR LF pairs.
  std::string report() const {
    std::string text = sim.console_out_bytes();
    std::string out;
    for (char c : text) {
      if (c != '\r' && c != '\n') out += c;
      else if (!out.empty() && out.back() != '|') out += '|';
    }
    return out;
  }
};

inline std::string str(const Text& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(text.length()));
}

}  // namespace kt::test
