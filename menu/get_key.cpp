/*
 * Turns polled keys into the menu's six names. The machine idles whenever no key is waiting, and a
 * key without a name is taken and dropped.
 */
#include "menu/get_key.hpp"

namespace kt {

const char* key_name(const Text& key) {
  if (key[0] == 0) {
    switch (key[key.length() - 1]) {
      case 'P': return "DOWN";
      case 'M': return "RIGHT";
      case 'K': return "LEFT";
      case 'H': return "UP";
      default: return nullptr;
    }
  }
  switch (key[0]) {
    case 13: return "CR";
    case 27: return "ESC";
    default: return nullptr;
  }
}

Text get_key(Console& console) {
  Runtime& rt = console.runtime();
  for (;;) {
    Text key = console.poll_key();
    if (key.empty()) {
      // Rather than spinning, it waits until input can have arrived, then polls again.
      rt.machine().idle(kIdleForever);
      continue;
    }
    if (const char* name = key_name(key)) return Text(rt, name);
  }
}

}  // namespace kt
