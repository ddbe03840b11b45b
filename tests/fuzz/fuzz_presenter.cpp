// The presenter under random adapter writes, scrolls, clears, resizes, stops
// and child runs. Its bytes go to a small terminal model; after every frame
// the model shows exactly the adapter's cells wherever the program has
// written (cells at their start value may show anything), the cursor where
// the adapter has it, and nothing the model cannot act on.
//
// Input: a byte of set-up (what the terminal can do, whether it reports its
// contents, and whether they are plain letters or lines in 256 colours with
// wide characters), then operations, each a byte and its operands.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "machine/terminal/presenter.hpp"
#include "machine/terminal/screen_report.hpp"
#include "tests/unit/shown_cell.hpp"
#include "tests/unit/vt_grid.hpp"

namespace {

using namespace kt;
using kt::test::VtGrid;

constexpr int kColumns = EmulatedPc::kColumns;
constexpr int kRows = EmulatedPc::kRows;

// The user's text, as the terminal shows it and as it reports it.
char user_char(int row, int column) { return static_cast<char>('A' + (row * 7 + column) % 26); }

Backdrop user_backdrop() {
  Backdrop backdrop(kRows, kColumns);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const char c = user_char(row, column);
      backdrop.set(row, column, {BackdropCell::Kind::kNarrow, 0, static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(c)),
                                 std::string(1, c)});
    }
  return backdrop;
}

// Lines in 256 colours with wide characters, a wide one across the 80th column.
std::string colourful_line(int row) {
  std::string line = "\x1b[38;5;" + std::to_string(row * 9) + "mrow" + std::to_string(row % 10) +
                     "\x1b[48;2;9;8;7m\xe6\x97\xa5\xe6\x9c\xac\x1b[0m ";
  while (line.size() < 140) line += "ab\xe5\xad\x97";  // ab字, over the 80 columns
  return line;
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "presenter: %s\n", why.c_str());
  std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct Run {
  EmulatedPc pc;
  Presenter presenter{pc};
  TerminalSize size;
  VtGrid vt{size.rows, size.columns};
  // Whether the cells can be checked: where the backdrop's colours are
  // beyond the PC's, a cell at its start value shows them, not the PC's.
  bool cells_checked = true;

  void feed(const std::string& bytes) {
    vt.feed(bytes);
    if (!vt.errors().empty()) fail("the terminal model could not act on: " + vt.errors());
  }

  // A new size: what a rewrap left is anything ('#').
  void resize(int rows, int columns) {
    size = {rows, columns};
    presenter.resize(size);
    vt.resize(rows, columns, U'#');
  }

  void poke(int row, int column, uint16_t cell) {
    pc.poke16(pc.mono() ? kMonoSeg : kColourSeg, static_cast<uint16_t>(2 * (row * kColumns + column)), cell);
  }

  // A BIOS scroll of full rows, told to the presenter as the terminal machine tells it.
  void scroll(int top, int bottom, int lines, uint8_t attribute) {
    pc.scroll_up(top, 0, bottom, kColumns - 1, lines, attribute);
    const int height = bottom - top + 1;
    if (top == 0 && bottom == kRows - 1 && (lines <= 0 || lines >= height)) presenter.note_clear(attribute);
    else if (lines > 0 && lines < height) presenter.note_scroll(top, bottom, lines);
  }

  void check() const {
    const int rows = std::min(size.rows, kRows), columns = std::min(size.columns, kColumns);
    for (int row = 0; row < rows && cells_checked; ++row)
      for (int column = 0; column < columns; ++column) {
        const uint16_t cell = pc.cell(row, column);
        const test::VtCell& shown = vt.at(row, column);
        if (cell != 0 && !test::looks_alike(shown, test::shown_as(cell)))
          fail("row " + std::to_string(row) + " column " + std::to_string(column) + ": cell " +
               std::to_string(cell) + " shows U+" + std::to_string(shown.ch) + " fg " + std::to_string(shown.fg) +
               " bg " + std::to_string(shown.bg) + " blink " + std::to_string(shown.blink));
      }
    if (pc.cursor_shape() & kCursorHidden || rows == 0 || columns == 0) return;
    if (!vt.cursor_visible() || vt.cursor_row() != std::min<int>(pc.cursor().row, rows - 1) ||
        vt.cursor_column() != std::min<int>(pc.cursor().column, columns - 1))
      fail("the cursor is not where the adapter has it");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  Input in(data, size);
  const uint8_t setup = in.next();
  const bool reported = setup & 1;
  TerminalCaps caps;
  caps.alternate_screen = setup & 2;
  caps.scroll_region = setup & 4;

  Run run;
  run.presenter.set_capabilities(caps);
  if (setup & 8) {
    // The colourful lines, as the terminal shows them and reports them.
    std::string capture;
    for (int row = 0; row < kRows; ++row) {
      run.feed("\x1b[" + std::to_string(row + 1) + "H" + colourful_line(row).substr(0, 120) + "\x1b[0m");
      capture += colourful_line(row) + "\n";
    }
    run.feed("\x1b[H");
    run.cells_checked = !reported;
    run.presenter.start(run.size, reported ? parse_tmux_capture(capture, kRows, kColumns) : Backdrop{});
  } else {
    for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kColumns; ++column)
        run.vt.at(row, column) = test::VtCell{static_cast<char32_t>(user_char(row, column))};
    run.presenter.start(run.size, reported ? user_backdrop() : Backdrop{});
  }

  while (!in.empty()) {
    switch (in.next() % 10) {
      case 0: case 1: case 2: {  // a run of cells
        const int row = in.next() % kRows, column = in.next() % kColumns, count = 1 + in.next() % 16;
        const uint8_t attribute = in.next();
        for (int i = 0; i < count && column + i < kColumns; ++i)
          run.poke(row, column + i, static_cast<uint16_t>(in.next() | attribute << 8));
        break;
      }
      case 3: {
        const int top = in.next() % kRows, bottom = in.next() % kRows;
        const int lines = in.next() % 27;
        if (top <= bottom) run.scroll(top, bottom, lines, in.next());
        break;
      }
      case 4: run.feed(run.presenter.frame()); run.check(); break;
      case 5: {
        const int rows = 1 + in.next() % 40, columns = 1 + in.next() % 120;
        run.resize(rows, columns);
        break;
      }
      case 6: {
        run.pc.set_cursor({static_cast<uint8_t>(in.next() % kRows), static_cast<uint8_t>(in.next() % kColumns)});
        run.pc.set_cursor_shape(in.next() & 1 ? kCursorHidden | 0x0607 : 0x0607);
        break;
      }
      case 7: run.presenter.restore_will_follow(caps.alternate_screen); break;
      case 8: {
        // A stop, the shell writing over its screen, the program back.
        run.feed(in.next() & 1 ? run.presenter.give_back_for_stop() : run.presenter.give_back_interrupted());
        run.vt.write(0, 0, std::string(static_cast<size_t>(run.size.columns), '$'));
        run.feed(run.presenter.retake());
        run.check();
        break;
      }
      case 9: {
        if (in.next() & 1) {
          run.presenter.make_room(1 + in.next() % 5);
        } else {
          // A child runs and writes; the program goes on over what it left,
          // from the start, as after a command.
          run.feed(run.presenter.hand_over());
          run.vt.write(run.size.rows - 1, 0, std::string(static_cast<size_t>(run.size.columns), '%'));
          run.presenter.start(run.size);
        }
        break;
      }
    }
  }
  run.feed(run.presenter.frame());
  run.check();
  return 0;
}
