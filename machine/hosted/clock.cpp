#include "machine/hosted/clock.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kt {
namespace {

constexpr uint64_t kTicksPer10000s = 182065;

}  // namespace

uint64_t monotonic_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t bios_ticks(uint64_t ms) { return static_cast<uint32_t>(ms * kTicksPer10000s / 10000000); }

uint32_t ms_until_ticks(uint64_t ms, uint32_t ticks) {
  // The first whole millisecond at which the count has reached `ticks`.
  const uint64_t at = (static_cast<uint64_t>(ticks) * 10000000 + kTicksPer10000s - 1) / kTicksPer10000s;
  return at > ms ? static_cast<uint32_t>(std::min<uint64_t>(at - ms, kIdleForever - 1)) : 0;
}

uint64_t ElapsedClock::at(uint64_t now_ms) {
  if (now_ms > start_ms_) shown_ms_ = std::max(shown_ms_, now_ms - start_ms_);
  return shown_ms_;
}

void ElapsedClock::leave_out(uint64_t ms, uint64_t now_ms) {
  // The start may move as far as the moment from which the time shown has passed.
  const uint64_t latest_start = now_ms >= shown_ms_ ? now_ms - shown_ms_ : 0;
  if (latest_start > start_ms_) start_ms_ += std::min(ms, latest_start - start_ms_);
}

#ifdef _WIN32
// Windows' own local time. The C runtime's would follow a TZ variable in its
// own format, and wine hands a POSIX TZ on to Windows programs.
TimeOfDay local_time_of_day() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return TimeOfDay{static_cast<uint8_t>(now.wHour), static_cast<uint8_t>(now.wMinute),
                   static_cast<uint8_t>(std::min<WORD>(now.wSecond, 59)), static_cast<uint8_t>(now.wMilliseconds / 10)};
}
#else
TimeOfDay local_time_of_day() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto centis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
  std::tm local{};
  localtime_r(&seconds, &local);
  return TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                   static_cast<uint8_t>(std::min(local.tm_sec, 59)), static_cast<uint8_t>(centis < 0 ? 0 : centis)};
}
#endif

}  // namespace kt
