// What the hosted machines (the terminal, the Windows console) share of the
// machine interface: the command tail of their command line, the BIOS tick
// count on a monotonic clock and waits for it, a key taken once one is
// ready, and the length of a run of retrace waits.
#pragma once

#include <cstdint>
#include <string>

#include "machine/hosted/clock.hpp"
#include "machine/hosted/command_line.hpp"
#include "machine/machine.hpp"

namespace kt {

class HostedMachine : public Machine {
 public:
  int command_tail(uint8_t* out, int capacity) final { return command_line_.copy_tail(out, capacity); }
  uint32_t ticks() override { return bios_ticks(elapsed_.at(monotonic_ms())); }
  void idle_until_ticks(uint32_t ticks) final { idle(ms_until_ticks(elapsed_.at(monotonic_ms()), ticks)); }
  // The BIOS waits for a key: idle until one is ready.
  uint16_t take_key() final {
    while (!key_ready()) idle(kIdleForever);
    return take_ready_key();
  }

 protected:
  explicit HostedMachine(CommandLine command_line)
      : command_line_(std::move(command_line)), elapsed_(monotonic_ms()) {}
  ~HostedMachine() = default;

  // The key that key_ready() found.
  virtual uint16_t take_ready_key() = 0;

  // A run of `count` retrace waits lasts about 64 us each, in microseconds.
  static uint64_t retrace_wait_us(uint32_t count) { return count * kRetraceUs; }

  const CommandLine& command_line() const { return command_line_; }
  // Time the program spent stopped, up to now, which its tick clock does not count.
  void leave_out_of_ticks(uint64_t ms) { elapsed_.leave_out(ms, monotonic_ms()); }

 private:
  static constexpr uint64_t kRetraceUs = 64;

  CommandLine command_line_;
  ElapsedClock elapsed_;
};

}  // namespace kt
