// What the terminal shows at the start, as adapter cells, where it can tell:
// inside tmux (capture-pane) and on the Linux console (/dev/vcsaN).
#pragma once

#include <optional>
#include <string>

#include "machine/terminal/key_decoder.hpp"
#include "machine/terminal/presenter.hpp"

namespace kt {

struct ScreenReport {
  ScreenContents cells;  // the top-left 80 x 25 cells
  CursorReport cursor;   // where the terminal's cursor is, 1-based
};

// What the terminal shows and where its cursor is, or nothing when it cannot
// be read (quickly). Never fails otherwise.
std::optional<ScreenReport> report_screen();

// The output of `tmux capture-pane -p -e -N`: lines of UTF-8 text with SGR
// sequences. Colours become the nearest PC colours, characters without a
// code page 437 form '?'; cells past the end of a line are blanks in 07h.
ScreenContents parse_tmux_capture(const std::string& text);

// The contents of /dev/vcsaN: rows, columns, cursor column and row, then a
// character and an attribute for every cell. Nothing when it is cut short.
std::optional<ScreenContents> parse_vcsa(const std::string& bytes);

}  // namespace kt
