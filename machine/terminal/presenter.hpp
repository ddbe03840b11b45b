// Shows page 0 of the emulated adapter in the top-left 80 x 25 cells of a
// terminal. Works out the bytes to send; the terminal machine writes them.
//
// Cells the program has not changed are transparent: the presenter never
// paints a cell whose value equals its value at the start (what the terminal
// showed, when it could report it, else a marker value no program writes in
// practice: NUL on black, 0000h). Scrolls of full rows move the terminal's
// own contents with a scroll region. Once the program reads the screen (a
// save it means to put back), drawing moves to the alternate screen; leaving
// it, the main screen gets every cell the program changed and did not put back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/emulated/pc.hpp"
#include "machine/terminal/ansi_writer.hpp"

namespace kt {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

// What the terminal showed at the start, as adapter cells (character |
// attribute << 8), row after row, 80 x 25.
using ScreenContents = std::vector<uint16_t>;

class Presenter {
 public:
  explicit Presenter(EmulatedPc& pc);

  // What the terminal can show; before start().
  void set_capabilities(const TerminalCaps& caps) { writer_.set_capabilities(caps); }

  // Sets the start state: fills page 0 of the adapter with `contents` when the
  // terminal could report them, else with the transparent marker.
  void start(TerminalSize size, const std::optional<ScreenContents>& contents);
  void resize(TerminalSize size);

  // A scroll of rows top..bottom (0-based, full width) by `lines` that the
  // adapter has just done; the next frame scrolls the terminal the same way.
  void note_scroll(int top, int bottom, int lines);
  // The program has read the visible page.
  void note_screen_read();

  // Bytes that bring the terminal up to date with page 0 and the cursor.
  std::string frame();
  // Bytes that hand the terminal back (before a child runs, on suspend, at
  // the end): the alternate screen left, the main screen given every changed
  // cell, attributes reset, the cursor shown at its place.
  std::string release();
  // After a child ran: the terminal's contents are unknown again, page 0
  // becomes transparent; the next frame paints only what is written after.
  void forget_contents();
  // After a resume from a stop: bytes that take the terminal again and
  // repaint what the program shows.
  std::string retake();

 private:
  static constexpr int kCells = EmulatedPc::kColumns * EmulatedPc::kRows;
  // In a model of the terminal: a cell whose contents we do not know.
  static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
  // In the adapter: the start value of a cell whose contents the terminal
  // could not report.
  static constexpr uint16_t kMarker = 0x0000;

  struct Scroll {
    int top;
    int bottom;
    int lines;
  };
  // What the terminal shows in the top-left 80 x 25 cells, or kUnknown.
  using Model = std::vector<uint32_t>;

  Model& shown() { return on_alternate_ ? alternate_ : main_; }
  int visible_rows() const;
  int visible_columns() const;
  // The value a cell must show, or kUnknown when it is transparent and
  // cannot be painted.
  uint32_t wanted(int row, int column) const;
  void fill_page_with_start();
  // Cells outside the terminal are kept unknown: they show whatever the
  // terminal puts there when it grows.
  void forget_outside(Model& model) const;
  // On the main screen only the cells the program changed are taken as
  // unknown; the rest are taken to show their start values.
  void assume_main_shows_start();

  void apply_scrolls(std::string& out);
  void scroll(std::string& out, const Scroll& scroll);
  void enter_alternate(std::string& out);
  void leave_alternate(std::string& out);
  void paint(std::string& out);
  // Brings the cursor to (row, column), rewriting a short run of cells that
  // already show what they should when that is cheaper than a move.
  void reach(std::string& out, int row, int column, uint8_t attribute);
  void put(std::string& out, int row, int column, uint16_t cell);
  void place_cursor(std::string& out);

  EmulatedPc& pc_;
  TerminalSize size_;
  std::vector<uint16_t> start_;
  bool reported_ = false;
  Model main_;
  Model alternate_;
  bool on_alternate_ = false;
  bool screen_read_ = false;
  std::vector<Scroll> scrolls_;
  AnsiWriter writer_;
};

}  // namespace kt
