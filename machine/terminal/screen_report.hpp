// What the terminal shows at the start, where it can tell: inside tmux
// (capture-pane), inside GNU screen (hardcopy: characters alone) and on the
// Linux console (/dev/vcsaN). Only the program's own terminal is read: a
// multiplexer's pane or window counts only when its terminal is the one the
// program draws on, not when the program runs on a terminal of its own
// inside it (vim's terminal, script, a nested multiplexer).
#pragma once

#include <optional>
#include <string>

#include "machine/terminal/backdrop.hpp"
#include "machine/terminal/key_decoder.hpp"

namespace kt {

struct ScreenReport {
  Backdrop backdrop;                   // the whole terminal, as it was read
  std::optional<CursorReport> cursor;  // where its cursor is, 1-based, when it said
  bool alternate_screen = false;       // what it showed was its alternate screen
};

// What the terminal on `screen_fd` shows, or nothing when it cannot be read
// (quickly). Never fails otherwise.
std::optional<ScreenReport> report_screen(int screen_fd);

// Whether the terminal on `fd` may be a window of GNU screen: it is (the
// program's own, not one it runs inside on a terminal of its own), or
// GNU screen's variables are set and, without /proc, nothing can tell.
bool may_be_gnu_screen_window(int fd);

// The output of `tmux capture-pane -p -e -N` of a pane of `rows` x `columns`:
// lines of UTF-8 text with SGR sequences (and the line-drawing set between
// SO and SI). Each cell keeps its exact colours and character; the adapter
// cell that stands for it has the nearest PC colours and the code page 437
// character ('?' where there is none). Cells past the end of a line are
// blanks in the terminal's own colours.
Backdrop parse_tmux_capture(const std::string& text, int rows, int columns);

// The output of GNU screen's `hardcopy` of a window of `rows` x `columns`:
// a byte a cell (the low eight bits of its character), trailing blanks left
// out. Characters in the terminal's own colours; bytes that stand for no
// character of their own (controls, the halves of wide characters) unknown.
Backdrop parse_screen_hardcopy(const std::string& text, int rows, int columns);

// The contents of /dev/vcsaN: rows, columns, cursor column and row, then a
// character and an attribute for every cell, the attributes being the PC's.
// Nothing when it is cut short.
std::optional<Backdrop> parse_vcsa(const std::string& bytes);

}  // namespace kt
