// Shows page 0 of the emulated adapter in the top-left 80 x 25 cells of a
// terminal. Works out the bytes to send; the terminal machine writes them.
//
// Cells the program has not changed are transparent: they show what lies
// under the page, the backdrop. Where the terminal could report what it
// showed, the backdrop holds it exactly (colours and characters as read) and
// a transparent cell is painted from it whenever it needs painting; where it
// could not, the presenter never paints a transparent cell: the terminal
// keeps what it has there. A cell is transparent when its value equals its
// start value: the adapter cell that stands for the backdrop's cell, or,
// where nothing was read, a marker value no program writes in practice (NUL
// on black, 0000h). The backdrop moves with the page's scrolls, as the
// terminal's lines move with the scroll region.
//
// Scrolls of full rows move the terminal's own contents with a scroll
// region; a blank of the whole page clears the whole terminal, the first one
// on the main screen after scrolling the rows in use (the user's lines, the
// program's) into the scroll-back, as printing would. When the
// program means to put the screen back at the end, drawing goes to the
// alternate screen where the terminal has one, the backdrop painted there
// as the background (so leaving it gives back the main screen as it was);
// elsewhere the cells given back are painted from the backdrop, and become
// blanks where nothing was read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/emulated/pc.hpp"
#include "machine/terminal/ansi_writer.hpp"
#include "machine/terminal/backdrop.hpp"

namespace kt {

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

class Presenter {
 public:
  explicit Presenter(EmulatedPc& pc);

  // What the terminal can show; before start().
  void set_capabilities(const TerminalCaps& caps) { writer_.set_capabilities(caps); }
  const TerminalCaps& caps() const { return writer_.caps(); }

  // Sets the start state: the backdrop is what the terminal reported (empty
  // when it could not), and page 0 of the adapter holds the cells that stand
  // for it, the transparent marker where nothing was read. With
  // `alternate_in_use` the terminal showed its alternate screen already: it
  // is never switched.
  void start(TerminalSize size, Backdrop backdrop = {}, bool alternate_in_use = false);
  // A new size: terminals that rewrap lines move cells, so nothing shown is
  // trusted any more; the next frame paints all the program shows.
  void resize(TerminalSize size);
  bool reported() const { return !backdrop_.empty(); }
  bool alternate_in_use() const { return alternate_in_use_; }

  // A scroll of rows top..bottom (0-based, full width) by `lines` that the
  // adapter has just done; the next frame scrolls the terminal the same way.
  void note_scroll(int top, int bottom, int lines);
  // The adapter's whole page has just been blanked in `attribute`; the next
  // frame clears the whole terminal, keeping the user's lines in its
  // scroll-back.
  void note_clear(uint8_t attribute);
  // Where the terminal said its cursor is (0-based), at the last frame:
  // where the shell left it, the user's lines end on that row, or above it
  // when the cursor stands at its start. Not needed where the screen was
  // read (until a stop, after which the shell's lines are new). A row of -1:
  // the terminal was asked and did not say.
  void note_shell_cursor(int row, int column);
  // Whether the next frame clears the main screen without knowing where the
  // user's lines end, and the terminal has not been asked: else the clear
  // keeps every row.
  bool wants_shell_cursor() const;
  // The same when the program takes the terminal back after a stop: the
  // clear of its whole screen keeps the shell's lines of the meantime.
  bool retake_wants_shell_cursor() const;
  // Before the next frame the whole terminal scrolls up `lines` rows (room
  // for printing below the user's last line); page 0 and the backdrop move
  // up with it.
  void make_room(int lines);
  // The program prints at its cursor, which it learnt from the terminal:
  // where it leaves the cursor is where the shell goes on.
  void note_text_cursor() { text_cursor_ = true; }
  // The program will put the screen back when it ends. Drawing goes to the
  // alternate screen from the next frame on when `alternate_screen_works`;
  // else cells given back are painted from the backdrop, or as blanks.
  void restore_will_follow(bool alternate_screen_works);

  // Bytes that bring the terminal up to date with page 0 and the cursor.
  std::string frame();
  // Whether the program has put anything visible on page 0: a character, or
  // a background colour, that the terminal did not show. Clears and cursor
  // moves alone are not drawing.
  bool draws_something() const;

  // Bytes that hand the terminal over while the program goes on showing what
  // it shows (before a child runs, at the end): the alternate screen left,
  // the main screen given every changed cell, attributes reset, the cursor
  // shown at its place.
  std::string hand_over();
  // Bytes that hand the terminal back to the shell for a stop, as far as it
  // can be given back: the alternate screen left; reported cells painted
  // back and the program's other cells blanked (the shell's lines may
  // scroll them away, and the repaint when the program goes on would leave a
  // second copy); the cursor where the program printed, or where the shell
  // had left it.
  std::string give_back_for_stop();
  // The same for an interruption, after which the program does not come
  // back: its cells stay, unless the screen was to be put back at the end.
  std::string give_back_interrupted();
  // When the program takes the terminal back (after a stop, or when it comes
  // to the foreground): bytes that repaint all the program shows. A clear of
  // the whole screen that waited meanwhile still happens.
  std::string retake();
  // What a crash handler writes to hand the terminal back in a hurry: at
  // most kMaxRescueBytes.
  std::string rescue_bytes() const;
  static constexpr size_t kMaxRescueBytes = 32;

 private:
  static constexpr int kCells = EmulatedPc::kColumns * EmulatedPc::kRows;
  // In a model of the terminal: a cell whose contents we do not know.
  static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
  // In a model, and as what a cell is to show: the backdrop's cell there as
  // read (for the right cell of a wide character: covered by its left cell).
  static constexpr uint32_t kShowsBackdrop = 0x10000;
  // The same, a blank in the backdrop cell's colours: half of a wide
  // character whose other half the program covers.
  static constexpr uint32_t kShowsBackdropBlank = 0x20000;
  // In the adapter: the start value of a cell whose contents the terminal
  // could not report.
  static constexpr uint16_t kMarker = 0x0000;
  // What a cell that cannot be given back shows: a blank in light grey on black.
  static constexpr uint16_t kBlank = 0x0720;

  // Changes to the terminal as a whole, sent at the next frame in order.
  struct Change {
    enum class Kind : uint8_t { kScroll, kClear, kMakeRoom, kEnterAlternate } kind;
    int top = 0;
    int bottom = 0;
    int lines = 0;
    uint8_t attribute = 0;
  };
  // What the terminal shows in the top-left 80 x 25 cells: an adapter cell,
  // kShowsBackdrop, kShowsBackdropBlank or kUnknown.
  using Model = std::vector<uint32_t>;

  Model& shown() { return on_alternate_ ? alternate_ : main_; }
  const Model& shown() const { return on_alternate_ ? alternate_ : main_; }
  int visible_rows() const;
  int visible_columns() const;
  // Notes the adapter values that stand for what lies under the page: the
  // start values of its cells.
  void note_start_values();
  // Takes the page as the adapter holds it now, for the frame under way.
  void read_page();
  bool transparent(int row, int column) const {
    const int i = row * EmulatedPc::kColumns + column;
    return page_[i] == start_[i];
  }
  // What the cell is to show: with `with_program`, the program's cell where
  // it has one, else the backdrop (kUnknown where nothing was read).
  uint32_t target(int row, int column, bool with_program) const;
  // Whether the backdrop's wide character at (row, column) can show whole:
  // both its cells on the terminal, and, `with_program`, transparent.
  bool shows_whole(int row, int column, bool with_program) const;
  bool drawing_on_alternate() const;
  // The page has scrolled: the backdrop moves with it.
  void move_backdrop(int top, int bottom, int lines, bool blank_in);
  // Page cells `from` on (a page of adapter memory) take their start values.
  void fill_with_start(uint8_t* page, int from) const;
  void forget_shown();
  void queue_clear(uint8_t attribute);
  // Whether a clear of the main screen is to scroll the rows in use into the
  // scroll-back first: not once it has (the whole screen is the program's),
  // not where the terminal shows its alternate screen, not where the screen
  // read back is painted again at the end.
  bool keeps_lines() const;
  // How many rows from the top of the terminal hold the user's lines or the
  // program's: all of them where the user's are not known.
  int rows_in_use() const;
  // Rows 0..bottom of the terminal have scrolled up `lines`.
  void rows_scrolled_off(int bottom, int lines);
  // The program has cleared the whole main screen (in `attribute`).
  void claim_main_screen(uint8_t attribute);
  // Whether every cell of the page is at its start value: all given back.
  bool page_at_start() const;

  // Sends the queued changes; with `main_only`, those meant for the main
  // screen (before a switch to the alternate one), and drops the rest.
  void apply_changes(std::string& out, bool main_only);
  void scroll(std::string& out, const Change& scroll);
  void clear(std::string& out, uint8_t attribute);
  void scroll_whole(std::string& out, int lines);
  // `lines` line feeds on the terminal's last row: the top rows go into the
  // scroll-back, as printing sends them.
  void feed_lines(std::string& out, int lines);
  void enter_alternate(std::string& out);
  void leave_alternate(std::string& out);
  // Brings the terminal up to date with the program's page over the backdrop.
  void paint(std::string& out);
  // Paints back what the shell showed: the backdrop where it was read,
  // and, when `erase`, blanks where the program's own cells show.
  void give_back(std::string& out, bool erase);
  // Paints a row: `with_program` the program's cells over the backdrop, else
  // the backdrop alone; `erase`: transparent cells that nothing was read for
  // and that show what the program painted become blanks.
  void paint_row(std::string& out, int row, bool with_program, bool erase);
  void write_cell(std::string& out, int row, int column, uint32_t want);
  // The backdrop beyond the top-left 80 x 25 cells, where the program never
  // draws: on the alternate screen, and where a clear erased it.
  void paint_outside(std::string& out, bool with_program);
  // Writes the backdrop's cell (row, column) as read, or as a blank in its colours.
  void put_backdrop(std::string& out, int row, int column, bool blank);
  // The shell's screen back as far as it can be, the program's cells
  // blanked when `erase_own`.
  std::string step_aside(bool erase_own);
  // Queued changes are dropped; a clear of the main screen among them still
  // makes the whole screen the program's.
  void drop_changes();
  // Brings the cursor to (row, column), rewriting a short run of cells that
  // already show what they should when that is cheaper than a move.
  void reach(std::string& out, int row, int column, uint8_t attribute);
  void put(std::string& out, int row, int column, uint16_t cell);
  void place_cursor(std::string& out);

  EmulatedPc& pc_;
  TerminalSize size_;
  Backdrop backdrop_;
  // The start value of each cell of the page: what stands for the backdrop
  // there, or the marker where nothing was read.
  std::vector<uint16_t> start_;
  // The page, as read for the frame under way.
  std::vector<uint16_t> page_;
  bool alternate_in_use_ = false;
  Model main_;
  Model alternate_;
  bool on_alternate_ = false;
  bool restore_intended_ = false;
  bool alternate_wanted_ = false;
  bool text_cursor_ = false;
  // The whole main screen is the program's since it cleared it.
  bool owns_main_screen_ = false;
  // A clear has scrolled the rows in use on the main screen into the scroll-back.
  bool lines_kept_ = false;
  // Rows from the top of the terminal down to the user's last line; -1 while
  // nothing tells (every row counts then).
  int user_rows_ = -1;
  // The terminal has been asked where its cursor is since the start.
  bool shell_cursor_asked_ = false;
  // Rows from the top down to the lowest the program has drawn on the main screen.
  int program_rows_ = 0;
  uint8_t clear_attribute_ = 0x07;
  // The backdrop beyond 80 x 25 shows on the alternate screen; it was erased on the main one.
  bool outside_painted_ = false;
  bool outside_erased_ = false;
  // The backdrop moved with a scroll of the alternate screen: what the main
  // screen shows of it is no longer where the backdrop has it.
  bool main_backdrop_moved_ = false;
  // Where the shell left the cursor has been saved in the terminal (DECSC).
  bool shell_cursor_saved_ = false;
  std::vector<Change> changes_;
  AnsiWriter writer_;
};

}  // namespace kt
