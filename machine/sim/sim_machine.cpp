/*
 * Runs a program against an in-memory machine whose virtual millisecond clock moves only inside
 * idle and idle_until_ticks. Scripted keys pass into a keyboard buffer once the clock reaches
 * them. Console output goes to the emulated adapter or into strings, and program runs are
 * recorded. run calls the program and turns the SimExit thrown by exit into its return value,
 * while SimHang escapes to the caller. key_ready, take_key, key_presses and idle all deliver due
 * keys first, so keys arrive in at_ms order, with keys of equal time kept in the order they were
 * added.
 */
#include "machine/sim/sim_machine.hpp"

#include <algorithm>
#include <cstring>

#include "machine/hosted/environment_value.hpp"

namespace kt {
namespace {

constexpr uint64_t kDayMs = 24ull * 3600 * 1000;
constexpr uint64_t kTicksPerDay = 1573040;  // the BIOS count from midnight to midnight

}  // namespace

// The clock starts at 12:00:00.00, which is now_ms_ 43,200,000.
SimMachine::SimMachine() { set_time(12, 0, 0); }

void SimMachine::set_time(int hour, int minute, int second, int hundredths) {
  // Worked example: 12:30:15.50 gives ((12*60+30)*60+15)*1000 + 50*10 = 45,015,500 ms. This
  // replaces the clock, so add_key(key) called earlier keeps the old time.
  uint64_t of_day = ((static_cast<uint64_t>(hour) * 60 + minute) * 60 + second) * 1000 + hundredths * 10;
  now_ms_ = of_day;
}

std::string SimMachine::row_text(int row) const {
  std::string text;
  for (int column = 0; column < EmulatedPc::kColumns; ++column) {
    // Keeps the low byte, the character, and drops the attribute in the high byte.
    text += static_cast<char>(pc_.cell(row, column) & 0xFF);
  }
  return text;
}

uint8_t SimMachine::attribute_at(int row, int column) const {
  return static_cast<uint8_t>(pc_.cell(row, column) >> 8);
}

int SimMachine::run(const std::function<void(Machine&)>& program) {
  try {
    program(*this);
  } catch (const SimExit& e) {
    return e.status;
  }
  return -1;  // the program returned without ending through the machine
}

void SimMachine::redirect_stdin(const std::string& bytes) {
  stdin_console_ = false;
  stdin_ = bytes;
  stdin_pos_ = 0;
}

int SimMachine::command_tail(uint8_t* out, int capacity) {
  int n = 0;
  for (char c : tail_) {
    // Stops at the first CR or NUL.
    if (c == '\r' || c == 0) break;
    // Bytes past capacity are counted but not written: a tail of "abcd" with capacity 2 writes
    // "ab" and returns 4.
    if (n < capacity) out[n] = static_cast<uint8_t>(c);
    ++n;
  }
  return n;
}

int SimMachine::environment(const char* prefix, char* out, int capacity) {
  size_t length = std::strlen(prefix);
  for (const std::string& entry : env_) {
    // Entries are tried in the order set_env added them; the first whose start equals the prefix
    // supplies the value from just after the prefix.
    if (entry.compare(0, length, prefix) != 0) continue;
    return hand_on_environment_value(std::string_view(entry).substr(length), out, capacity);
  }
  return -1;
}

TimeOfDay SimMachine::time_of_day() {
  // Worked example: now_ms_ 90,000,000 wraps to 3,600,000 ms, which is 360,000 hundredths and
  // reads as 01:00:00.00.
  uint64_t of_day = now_ms_ % kDayMs;
  uint64_t centis = of_day / 10;
  return TimeOfDay{static_cast<uint8_t>(centis / 360000), static_cast<uint8_t>(centis / 6000 % 60),
                   static_cast<uint8_t>(centis / 100 % 60), static_cast<uint8_t>(centis % 100)};
}

// Uses the whole clock, not the time of day, so the count keeps rising past midnight. At noon it
// gives 43,200,000 * 1,573,040 / 86,400,000 = 786,520.
uint32_t SimMachine::ticks() { return static_cast<uint32_t>(now_ms_ * kTicksPerDay / kDayMs); }

void SimMachine::deliver_due_keys() {
  // add_key may append out of time order. The stable sort keeps keys with the same at_ms in the
  // order they were added.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.at_ms < b.at_ms; });
  while (!keys_.empty() && keys_.front().at_ms <= now_ms_) {
    buffer_.push_back(keys_.front().key);
    // A press counts when the key is delivered, whether or not it is ever taken.
    ++presses_;
    keys_.erase(keys_.begin());
  }
}

bool SimMachine::key_ready() {
  deliver_due_keys();
  return !buffer_.empty();
}

uint16_t SimMachine::take_key() {
  // The BIOS waits for a key; the sim moves its clock to the next one.
  while (!key_ready()) idle(kIdleForever);
  uint16_t key = buffer_.front();
  buffer_.erase(buffer_.begin());
  return key;
}

uint32_t SimMachine::key_presses() {
  // Counts the polls made while the program has not asked to watch key presses.
  if (!keys_watched_) ++unwatched_key_polls_;
  deliver_due_keys();
  return presses_;
}

bool SimMachine::read_stdin(uint8_t& byte) {
  if (stdin_pos_ >= stdin_.size()) return false;
  byte = static_cast<uint8_t>(stdin_[stdin_pos_++]);
  return true;
}

void SimMachine::write_stdout(const uint8_t* bytes, int count) {
  stdout_.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

void SimMachine::direct_console_out(uint8_t ch) {
  // Every byte is kept in console_out_, whether it then goes to the adapter or into stdout_.
  console_out_ += static_cast<char>(ch);
  if (stdout_console_) {
    pc_.teletype(ch);
  } else {
    stdout_ += static_cast<char>(ch);
  }
}

void SimMachine::wait_retraces(uint32_t count) {
  // Retrace waits count as waits, the same as idle calls.
  ++waits_;
  retrace_pauses_.push_back(count);
}

void SimMachine::screen_will_be_restored() {
  // Only the first announcement is recorded.
  if (restore_announced_) return;
  restore_announced_ = true;
  waits_before_restore_announced_ = waits_;
}

int SimMachine::run_program(const char* program, const uint8_t* tail, int length) {
  // The run is recorded with the time before the child acts. The child runs only when the result
  // set is kDosOk.
  runs_.push_back({program, std::string(reinterpret_cast<const char*>(tail), static_cast<size_t>(length)), now_ms_});
  if (run_result_ == kDosOk && child_) child_(*this);
  return run_result_;
}

void SimMachine::exit(uint8_t status) { throw SimExit{status}; }

void SimMachine::idle_until_ticks(uint32_t ticks) {
  // Rounds up to the first millisecond whose tick count reaches `ticks`. For ticks 1: (86,400,000
  // + 1,573,039) / 1,573,040 = 55, and ticks() at 54 ms gives 0 while at 55 ms it gives 1.
  const uint64_t at = (ticks * kDayMs + kTicksPerDay - 1) / kTicksPerDay;  // the first ms of that count
  // Clamps below kIdleForever so that a finite wait is never taken as waiting for ever. A time
  // already passed gives idle(0).
  idle(at > now_ms_ ? static_cast<uint32_t>(std::min<uint64_t>(at - now_ms_, kIdleForever - 1)) : 0);
}

void SimMachine::idle(uint32_t max_ms) {
  max_ms = std::min(max_ms, idle_limit_ms_);
  ++waits_;
  deliver_due_keys();
  // A finite wait moves the clock at least 1 ms, even for idle(0), so polling loops advance.
  uint64_t until = max_ms == kIdleForever ? UINT64_MAX : now_ms_ + std::max<uint32_t>(max_ms, 1);
  // Wakes at the next scripted key, which is still at least 1 ms ahead.
  if (!keys_.empty()) until = std::min(until, std::max(keys_.front().at_ms, now_ms_ + 1));
  // A wait for ever with no key left gives UINT64_MAX, which is always past the limit. The
  // exception carries the time before the jump.
  if (until > time_limit_ms_) throw SimHang{now_ms_};
  now_ms_ = until;
  deliver_due_keys();
}

}  // namespace kt
