/*
 * Asks the machine for the value's length, which is negative when the variable is unset, then
 * takes that length plus one for the NUL from the string space and copies the value in; the
 * destructor returns the bytes.
 */
#include "common/environment_string.hpp"

#include "common/text.hpp"

namespace kt {

EnvironmentString::EnvironmentString(Runtime& rt, const char* prefix) : rt_(rt) {
  Machine& m = rt.machine();
  const int length = m.environment(prefix, nullptr, 0);
  if (length < 0) return;
  if (length < kMaxTextLength) held_ = rt.strings().allocate(static_cast<uint16_t>(length + 1));
  if (held_ == nullptr) rt.fail(Error::kIllegalFunctionCall);
  m.environment(prefix, reinterpret_cast<char*>(held_), length + 1);
}

EnvironmentString::~EnvironmentString() {
  if (held_ != nullptr) rt_.strings().release(held_);
}

}  // namespace kt
