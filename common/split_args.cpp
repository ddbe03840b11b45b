/*
 * Splits the command tail into words, appending each non-blank byte to the current word.
 */
#include "common/split_args.hpp"

#include "common/text_ops.hpp"

namespace kt {

void split_args(Console& console, Int& count, Text* words, Int limit) {
  Runtime& rt = console.runtime();
  count = 0;
  bool in_word = false;
  Text tail = console.command_tail();
  for (Int i = 0; i < tail.length(); ++i) {
    uint8_t ch = tail[i];
    if (ch == ' ' || ch == '\t') {
      in_word = false;
      continue;
    }
    if (!in_word) {
      if (count == limit) return;
      ++count;
      in_word = true;
    }
    // The character is joined onto what words[count] already holds, so a slot that is not empty on
    // entry keeps its old text in front.
    words[count] = join(rt, words[count], Text(rt, &ch, 1));
  }
}

}  // namespace kt
