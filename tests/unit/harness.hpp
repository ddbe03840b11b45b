// Runs a piece of the core on the sim machine with a fresh runtime and console.
#pragma once

#include <gtest/gtest.h>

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

  // Runs `body`, then ends the program as the programs do; returns the
  // status. The test fails when the body ends the program before it has run
  // to its end: checks after that point would never run.
  int run(const std::function<void(Runtime&, Console&)>& body, const char* module = "KORVEL") {
    bool ran_to_end = start(body, module);
    if (!ran_to_end) ADD_FAILURE() << "the program ended inside a body that was to run to its end";
    return status_;
  }

  // Runs `body`, which must end the program (a fatal error, the end of
  // input, an end of its own); returns the status.
  int run_to_program_end(const std::function<void(Runtime&, Console&)>& body, const char* module = "KORVEL") {
    bool ran_to_end = start(body, module);
    if (ran_to_end) ADD_FAILURE() << "the body ran to its end; it was to end the program";
    return status_;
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

 private:
  // Whether the body returned.
  bool start(const std::function<void(Runtime&, Console&)>& body, const char* module) {
    bool returned = false;
    status_ = sim.run([&](Machine& machine) {
      Runtime rt(machine, strings.data(), static_cast<uint16_t>(strings.size()), module);
      Console console(rt);
      body(rt, console);
      returned = true;
      rt.end();
    });
    return returned;
  }

  int status_ = -1;
};

inline std::string str(const Text& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), static_cast<size_t>(text.length()));
}

}  // namespace kt::test
