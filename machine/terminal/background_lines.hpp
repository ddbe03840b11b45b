// What a program prints while another job is in front of its terminal: the
// screen is that job's, so nothing is drawn; the lines that printing adds
// come out as plain text, as any background job's output does, each once.
// A line printed again in place (a clock) is not new: it does not come out
// again. Printing is followed on the adapter's page through the cursor: a
// row is done when the cursor leaves it downwards or it scrolls away under
// the cursor.
#pragma once

#include <array>
#include <string>

#include "machine/emulated/pc.hpp"

namespace kt {

class BackgroundLines {
 public:
  explicit BackgroundLines(const EmulatedPc& pc) : pc_(pc) {}

  // The cursor has moved from `from` to where the adapter has it now.
  void cursor_moved(CursorPos from);
  // Rows top..bottom (0-based, full width) scrolled up `lines` (0: blanked)
  // with the cursor at `cursor` (before the move that follows).
  void scrolled(int top, int bottom, int lines, CursorPos cursor);
  // Every row has come out as far as the user is concerned: the program drew
  // them on the terminal before it went to the background.
  void all_shown();
  // The terminal shows something else now (a command ran): rows come out
  // again once printed.
  void none_shown();

  // The lines done since the last call (code page 437, CR LF after each).
  std::string take();

 private:
  void done(int row);

  const EmulatedPc& pc_;
  std::array<bool, EmulatedPc::kRows> shown_{};
  std::string lines_;
};

}  // namespace kt
