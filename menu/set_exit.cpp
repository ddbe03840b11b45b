#include "menu/set_exit.hpp"

namespace kt {

// The runtime hands its stored status to the machine at every end, the fatal
// error report's included, so storing the value is all it takes here.
void set_exit(Runtime& rt, Int status) { rt.set_exit_status(static_cast<uint16_t>(status)); }

}  // namespace kt
