// SETEXIT: the exit status of whatever end of the program follows.
#pragma once

#include "common/runtime.hpp"
#include "common/text.hpp"

namespace kt {

// The low 8 bits of `status` become the exit status; a later call replaces it.
void set_exit(Runtime& rt, Int status);

}  // namespace kt
