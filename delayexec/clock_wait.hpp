// tamsel's two waiting phases: first for the hour, then for the minute, each
// showing the clock while it waits.
#pragma once

#include "common/console.hpp"

namespace kt {

// Until the clock's hour is at or past `hour` (two digits): the clock on row
// 2 every 10 seconds, or sooner when a key goes down (the key stays waiting).
// Ends at once, row 2 untouched, when the hour has already come.
void wait_for_hour(Console& console, const Text& hour);

// Until the clock's minute is at or past `minute` (two digits), whatever the
// hour: the clock on row 1, rewritten on every pass; a redirected output gets
// a line each time the clock text changes.
void wait_for_minute(Console& console, const Text& minute);

}  // namespace kt
