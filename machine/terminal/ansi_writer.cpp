/*
 * Turns cells, cursor moves and colours into ANSI bytes while tracking the terminal's cursor,
 * colours, character set and cursor visibility. Sequences are composed in fixed stack buffers
 * through Seq. Each cost method composes the same bytes as its writing method and returns only the
 * length, so callers can compare costs before writing. move, colours, put and put_exact append
 * bytes, then update the tracked state. A value of -1 in row_, column_ or attribute_ means
 * unknown, which forces an absolute move or a full SGR reset.
 */
#include "machine/terminal/ansi_writer.hpp"

#include <algorithm>

#include "machine/hosted/cp437.hpp"
#include "machine/terminal/glyph_fallback.hpp"
#include "machine/terminal/rendition.hpp"

namespace kt {
namespace {

// Seq never checks bounds, so every composed sequence must fit in this many bytes.
constexpr int kMaxSequence = 24;

// A small builder over a fixed buffer: escape sequences are composed and
// measured many times a frame, so they are never built as strings.
struct Seq {
  char* buf;
  int length = 0;

  Seq& put(char c) {
    buf[length++] = c;
    return *this;
  }
  Seq& put(const char* text) {
    while (*text) put(*text++);
    return *this;
  }
  Seq& number(int n) {
    // Recursing first writes the most significant digit first: 123 becomes '1', '2', '3'.
    if (n >= 10) number(n / 10);
    return put(static_cast<char>('0' + n % 10));
  }
  // CSI n <final>, with n left out when it is 1.
  Seq& csi_count(int n, char final) {
    put("\x1b[");
    if (n != 1) number(n);
    return put(final);
  }
};

// The SGR sequence from `from` (nullptr: unknown, so everything is set) to
// `to`. Modes are turned off by a reset, which every terminal knows.
int compose_colours(const Rendition* from, const Rendition& to, char* buf) {
  Seq seq{buf};
  // A mode can only be turned off by SGR 0, so a reset is needed when `from` is unknown or holds a
  // mode that `to` lacks.
  const bool reset = from == nullptr || (from->modes & ~to.modes);
  // After a reset, the parameters are compared against a default Rendition.
  const Rendition base = reset ? Rendition{} : *from;
  const char* separator = "";
  auto parameter = [&](int n) {
    // The CSI opens only with the first parameter, so when nothing differs no bytes are written
    // and 0 is returned.
    if (seq.length == 0) seq.put("\x1b[");
    seq.put(separator).number(n);
    separator = ";";
  };
  if (reset) parameter(0);
  if (to.foreground != base.foreground) parameter(to.foreground);
  if (to.background != base.background) parameter(to.background);
  for (Rendition::Mode mode : kRenditionModes)
    if ((to.modes & mode) && !(base.modes & mode)) parameter(sgr_of(mode));
  return seq.length == 0 ? 0 : seq.put('m').length;
}

}  // namespace

int AnsiWriter::compose_move(int row, int column, char* buf) const {
  if (row == row_ && column == column_) return 0;
  char candidate[kMaxSequence];
  // The absolute move always works: CUP with 1-based numbers, defaults left out.
  Seq best{buf};
  best.put("\x1b[");
  if (row > 0 || column > 0) best.number(row + 1);
  if (column > 0) best.put(';').number(column + 1);
  best.put('H');
  auto consider = [&](const Seq& seq) {
    // Only a strictly shorter candidate replaces the best, so on a tie the earlier one stays.
    if (seq.length >= best.length) return;
    for (int i = 0; i < seq.length; ++i) buf[i] = seq.buf[i];
    best.length = seq.length;
  };
  // When the row is unknown, only the absolute move is valid.
  if (row_ < 0) return best.length;
  // A relative move along the row needs a known column; -1 here means a pending wrap.
  if (row == row_ && column_ >= 0) {
    Seq seq{candidate};
    // Moving right from column 3 to 10 gives ESC[7C. Moving left from 5 to 3 gives two backspaces,
    // 2 bytes, against 4 for ESC[2D.
    if (column > column_) seq.csi_count(column - column_, 'C');
    else if (column_ - column <= 2) for (int i = column; i < column_; ++i) seq.put('\b');
    else seq.csi_count(column_ - column, 'D');
    consider(seq);
  }
  if (row == row_ || row == row_ + 1) {
    // CR (and LF for the next row) then forward: also leaves a pending wrap.
    Seq seq{candidate};
    // CR is trusted even in the pending-wrap state. Going from a pending wrap to column 0 of the
    // next row costs just 2 bytes, CR LF.
    seq.put(row == row_ ? "\r" : "\r\n");
    if (column > 0) seq.csi_count(column, 'C');
    consider(seq);
  }
  // A vertical move alone keeps the column, so it needs the known column to equal the target.
  if (column == column_ && row != row_) {
    Seq seq{candidate};
    seq.csi_count(row > row_ ? row - row_ : row_ - row, row > row_ ? 'B' : 'A');
    consider(seq);
  }
  return best.length;
}

int AnsiWriter::move_cost(int row, int column) const {
  char buf[kMaxSequence];
  return compose_move(row, column, buf);
}

void AnsiWriter::move(std::string& out, int row, int column) {
  char buf[kMaxSequence];
  out.append(buf, static_cast<size_t>(compose_move(row, column, buf)));
  // The target becomes the known position even when no bytes were needed.
  row_ = row;
  column_ = column;
}

int AnsiWriter::sgr(int from, uint8_t to, char* buf) const {
  const Rendition wanted = rendition_of(to, caps_);
  // An unknown current attribute forces the full sequence, reset included.
  if (from < 0) return compose_colours(nullptr, wanted, buf);
  const Rendition current = rendition_of(static_cast<uint8_t>(from), caps_);
  return compose_colours(&current, wanted, buf);
}

int AnsiWriter::colour_cost(int from, uint8_t to) const {
  char buf[kMaxSequence];
  return sgr(from, to, buf);
}

int AnsiWriter::glyph_cost(uint16_t cell) const {
  if (!caps_.utf8) return 1;
  const char32_t ch = cp437_to_unicode(static_cast<uint8_t>(cell));
  // This is the UTF-8 length of the code point.
  return ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
}

void AnsiWriter::colours(std::string& out, uint8_t attribute) {
  char buf[kMaxSequence];
  out.append(buf, static_cast<size_t>(sgr(attribute_, attribute, buf)));
  attribute_ = attribute;
  // A known attribute replaces any exact parameters.
  exact_.clear();
}

void AnsiWriter::put(std::string& out, uint16_t cell) {
  const auto attribute = static_cast<uint8_t>(cell >> 8);
  colours(out, attribute);
  // A hidden rendition is written as a space.
  put_glyph(out, rendition_of(attribute, caps_).hidden ? ' ' : static_cast<uint8_t>(cell));
  advance(1);
}

void AnsiWriter::put_exact(std::string& out, const std::string& parameters, const std::string& glyph, int width,
                           uint8_t fallback) {
  // Switches back to the text set so that the glyph's bytes are not drawn as line graphics.
  select_line_drawing(out, false);
  // The exact parameters are skipped only when the last thing written used the same parameters.
  // Afterwards attribute_ is -1, so the next colours() sends a full reset.
  if (attribute_ >= 0 || exact_ != parameters) {
    out += "\x1b[" + parameters + "m";
    attribute_ = -1;
    exact_ = parameters;
  }
  const bool ascii = std::all_of(glyph.begin(), glyph.end(), [](char c) { return (c & 0x80) == 0; });
  if (caps_.utf8 || ascii) out += glyph;
  else out.append(static_cast<size_t>(width), ascii_of(fallback));
  advance(width);
}

void AnsiWriter::advance(int cells) {
  if (column_ < 0) return;
  // At width 80, writing at column 78 moves to 79; writing again leaves the cursor on the last
  // column with a wrap pending, so the column becomes -1.
  if (column_ + cells < width_) column_ += cells;
  else column_ = -1;  // pending wrap at the last column
}

void AnsiWriter::put_glyph(std::string& out, uint8_t ch) {
  if (caps_.utf8) {
    append_utf8(out, ch);
    return;
  }
  const char letter = dec_graphics_of(ch);
  // A DEC graphics letter the capability table maps to 0 falls back to ascii_of.
  const char drawn = letter ? caps_.line_drawing[static_cast<unsigned char>(letter)] : 0;
  select_line_drawing(out, drawn != 0);
  out += drawn ? drawn : ascii_of(ch);
}

void AnsiWriter::select_line_drawing(std::string& out, bool on) {
  // When the capabilities have no switch-on sequence, the charset state is never touched.
  if (caps_.line_drawing_on.empty()) return;  // never switched on
  const Charset wanted = on ? Charset::kLineDrawing : Charset::kText;
  if (charset_ == wanted) return;
  // The preparing bytes go out once after each forget_colours.
  if (on && !line_drawing_ready_) {
    out += caps_.line_drawing_enable;
    line_drawing_ready_ = true;
  }
  out += on ? caps_.line_drawing_on : caps_.line_drawing_off;
  charset_ = wanted;
}

void AnsiWriter::show_cursor(std::string& out, bool shown) {
  // Since -1 matches neither 0 nor 1, the first call after forget always sends a sequence.
  if (!caps_.cursor_visibility || shown_ == static_cast<int>(shown)) return;
  out += shown ? "\x1b[?25h" : "\x1b[?25l";
  shown_ = shown;
}

void AnsiWriter::hand_over(std::string& out) {
  out += "\x1b[0m";
  // Runs before forget, while charset_ still holds what was last selected, so the shift back is
  // sent only if it is needed.
  select_line_drawing(out, false);
  if (caps_.cursor_visibility) out += "\x1b[?25h";
  forget();
}

}  // namespace kt
