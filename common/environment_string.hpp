// The value of an environment variable, whole and NUL-terminated in the
// string space, for as long as this lives. A value the string space cannot
// hold is refused with "Illegal function call": it is never used cut.
#pragma once

#include <cstdint>

#include "common/runtime.hpp"

namespace kt {

class EnvironmentString {
 public:
  // `prefix` names the variable with its equals sign, such as "COMSPEC=";
  // the first entry that begins with it exactly counts.
  EnvironmentString(Runtime& rt, const char* prefix);
  ~EnvironmentString();
  EnvironmentString(const EnvironmentString&) = delete;
  EnvironmentString& operator=(const EnvironmentString&) = delete;

  bool present() const { return held_ != nullptr; }
  // The value; nullptr when the variable is not set.
  const char* value() const { return reinterpret_cast<const char*>(held_); }

 private:
  Runtime& rt_;
  uint8_t* held_ = nullptr;
};

}  // namespace kt
