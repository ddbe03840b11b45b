// A machine that hands everything to the sim and records, in order, what the
// video routines do with the adapter: BIOS word reads, video reads and stores,
// status port reads, interrupts off and on, and retrace pauses.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/harness.hpp"

namespace kt::test {

class TracedMachine final : public Machine {
 public:
  // One event: 'b' BIOS word read, 'R' video read, 'W' video store, '0' or
  // '1' status port read (its bit 0), 'D' interrupts off, 'E' on, 'P' pause.
  struct Event {
    char kind;
    uint16_t segment = 0;
    uint16_t offset = 0;
    uint32_t value = 0;  // stored word or byte, or the pause's retrace count
  };

  explicit TracedMachine(SimMachine& sim) : sim_(sim) {}

  const std::vector<Event>& events() const { return events_; }
  const std::set<uint16_t>& ports_read() const { return ports_; }
  // The kinds of all events, in order.
  std::string kinds() const {
    std::string out;
    for (const Event& e : events_) out += e.kind;
    return out;
  }
  void clear() {
    events_.clear();
    ports_.clear();
  }

  uint16_t peek16(uint16_t segment, uint16_t offset) override {
    events_.push_back({segment == kBiosDataSeg ? 'b' : 'R', segment, offset});
    return sim_.peek16(segment, offset);
  }
  void poke16(uint16_t segment, uint16_t offset, uint16_t value) override {
    events_.push_back({'W', segment, offset, value});
    sim_.poke16(segment, offset, value);
  }
  void poke8(uint16_t segment, uint16_t offset, uint8_t value) override {
    events_.push_back({'W', segment, offset, value});
    sim_.poke8(segment, offset, value);
  }
  uint8_t in_port(uint16_t port) override {
    ports_.insert(port);
    uint8_t value = sim_.in_port(port);
    events_.push_back({(value & 1) ? '1' : '0'});
    return value;
  }
  void interrupts(bool enabled) override {
    events_.push_back({enabled ? 'E' : 'D'});
    sim_.interrupts(enabled);
  }
  void wait_retraces(uint32_t count) override {
    events_.push_back({'P', 0, 0, count});
    sim_.wait_retraces(count);
  }

  // Everything else goes straight to the sim.
  uint16_t dos_version() override { return sim_.dos_version(); }
  int command_tail(uint8_t* out, int capacity) override { return sim_.command_tail(out, capacity); }
  int environment(const char* prefix, char* out, int capacity) override {
    return sim_.environment(prefix, out, capacity);
  }
  TimeOfDay time_of_day() override { return sim_.time_of_day(); }
  uint32_t ticks() override { return sim_.ticks(); }
  bool key_ready() override { return sim_.key_ready(); }
  uint16_t take_key() override { return sim_.take_key(); }
  uint32_t key_presses() override { return sim_.key_presses(); }
  bool stdin_is_console() override { return sim_.stdin_is_console(); }
  bool stdout_is_console() override { return sim_.stdout_is_console(); }
  bool read_stdin(uint8_t& byte) override { return sim_.read_stdin(byte); }
  void write_stdout(const uint8_t* bytes, int count) override { sim_.write_stdout(bytes, count); }
  void direct_console_out(uint8_t ch) override { sim_.direct_console_out(ch); }
  void scroll_up(int top, int left, int bottom, int right, int lines, uint8_t attribute) override {
    sim_.scroll_up(top, left, bottom, right, lines, attribute);
  }
  CursorPos cursor() override { return sim_.cursor(); }
  void set_cursor(CursorPos pos) override { sim_.set_cursor(pos); }
  uint16_t cursor_shape() override { return sim_.cursor_shape(); }
  void set_cursor_shape(uint16_t shape) override { sim_.set_cursor_shape(shape); }
  int run_program(const char* program, const uint8_t* tail, int length) override {
    return sim_.run_program(program, tail, length);
  }
  [[noreturn]] void exit(uint8_t status) override { sim_.exit(status); }
  void idle(uint32_t max_ms) override { sim_.idle(max_ms); }
  void idle_until_ticks(uint32_t ticks) override { sim_.idle_until_ticks(ticks); }

 private:
  SimMachine& sim_;
  std::vector<Event> events_;
  std::set<uint16_t> ports_;
};

// Runs `body` with a runtime over `traced`, then ends as the programs do;
// returns the exit status.
inline int run_traced(Harness& h, TracedMachine& traced, const std::function<void(Runtime&)>& body) {
  return h.sim.run([&](Machine&) {
    Runtime rt(traced, h.strings.data(), static_cast<uint16_t>(h.strings.size()), "KORVEL");
    body(rt);
    rt.end();
  });
}

}  // namespace kt::test
