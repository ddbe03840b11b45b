// Writes cells, cursor moves and colours as ANSI escape sequences, keeping
// track of where the terminal's cursor is and which colours it draws in, so
// that it sends a move or a colour only when it is needed, in its shortest form.
// The terminal's capabilities say which colours, renditions and characters
// it may send.
#pragma once

#include <cstdint>
#include <string>

#include "machine/terminal/terminal_caps.hpp"

namespace kt {

class AnsiWriter {
 public:
  void set_capabilities(const TerminalCaps& caps) {
    caps_ = caps;
    forget();
  }
  const TerminalCaps& caps() const { return caps_; }

  // The terminal's width: writing its last column leaves the cursor in the
  // pending-wrap state, where only absolute moves and CR are trusted.
  void set_width(int columns) { width_ = columns; }

  // After anything that may have moved the cursor or changed the colours
  // behind our back (a screen switch, a scroll region, handing the terminal over).
  void forget_position() { row_ = column_ = -1; }
  // The colours, and the character set, which a screen switch restores too.
  void forget_colours() {
    attribute_ = -1;
    exact_.clear();
    charset_ = Charset::kUnknown;
    line_drawing_ready_ = false;
  }
  void forget() {
    forget_position();
    forget_colours();
    shown_ = -1;
  }

  int row() const { return row_; }
  int column() const { return column_; }  // -1 when unknown
  int attribute() const { return attribute_; }  // -1 when unknown

  // Bytes of the shortest move to (row, column), 0-based; 0 when already there.
  int move_cost(int row, int column) const;
  void move(std::string& out, int row, int column);

  // Bytes of the SGR sequence that changes the colours from `from` (-1:
  // unknown) to the PC attribute `to`; 0 when they look the same.
  int colour_cost(int from, uint8_t to) const;
  // Sets the colours of the PC attribute for what is written next.
  void colours(std::string& out, uint8_t attribute);
  // One cell (character | attribute << 8) at the cursor, which moves on.
  void put(std::string& out, uint16_t cell);
  // Bytes that `put` would send for the glyph alone.
  int glyph_cost(uint16_t cell) const;
  // A cell as the terminal reported it: its SGR `parameters` and its `glyph`
  // (UTF-8, `width` cells wide), at the cursor, which moves on. Where the
  // terminal takes no UTF-8, the code page 437 character `fallback` stands
  // in for each cell of a glyph beyond ASCII.
  void put_exact(std::string& out, const std::string& parameters, const std::string& glyph, int width,
                 uint8_t fallback);

  void show_cursor(std::string& out, bool shown);
  // Leaves the terminal in its own default colours and character set with
  // the cursor shown, whatever we believed, and forgets everything: it is
  // someone else's now.
  void hand_over(std::string& out);

 private:
  enum class Charset { kText, kLineDrawing, kUnknown };

  // The shortest sequence for the move, into `buf`; returns its length.
  int compose_move(int row, int column, char* buf) const;
  // The SGR sequence from attribute `from` (-1: unknown) to `to`, into `buf`.
  int sgr(int from, uint8_t to, char* buf) const;
  // A CP437 character as the terminal's character set can show it.
  void put_glyph(std::string& out, uint8_t ch);
  void select_line_drawing(std::string& out, bool on);
  // The cursor has written `cells` cells.
  void advance(int cells);

  int width_ = 80;
  int row_ = -1;
  int column_ = -1;
  int attribute_ = -1;
  std::string exact_;  // the SGR parameters of the last exact cell, while no attribute was set since
  int shown_ = -1;  // cursor visibility: -1 unknown, 0 hidden, 1 shown
  Charset charset_ = Charset::kUnknown;
  bool line_drawing_ready_ = false;  // its preparing bytes have been sent
  TerminalCaps caps_;
};

}  // namespace kt
