#include "machine/hosted/clock.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace kt {
namespace {

constexpr uint64_t kTicksPer10000s = 182065;

}  // namespace

uint64_t monotonic_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t bios_ticks(uint64_t ms) { return static_cast<uint32_t>(ms * kTicksPer10000s / 10000000); }

TimeOfDay local_time_of_day() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto centis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000 / 10;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  return TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                   static_cast<uint8_t>(std::min(local.tm_sec, 59)), static_cast<uint8_t>(centis < 0 ? 0 : centis)};
}

}  // namespace kt
