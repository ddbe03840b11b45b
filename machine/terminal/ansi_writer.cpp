#include "machine/terminal/ansi_writer.hpp"

#include "machine/hosted/cp437.hpp"
#include "machine/terminal/ansi_colour.hpp"

namespace kt {
namespace {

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

int foreground_code(uint8_t attribute) {
  return ((attribute & 8) ? 90 : 30) + swap_red_blue(attribute & 7);
}

int background_code(uint8_t attribute) { return 40 + swap_red_blue((attribute >> 4) & 7); }

// The SGR sequence from `from` (-1: unknown, so everything is set) to `to`.
int compose_colours(int from, uint8_t to, char* buf) {
  Seq seq{buf};
  const bool all = from < 0;
  const bool fg = all || ((from ^ to) & 0x0F);
  const bool bg = all || ((from ^ to) & 0x70);
  const bool blink = all ? (to & 0x80) : ((from ^ to) & 0x80);
  if (!fg && !bg && !blink) return 0;
  seq.put("\x1b[");
  const char* separator = "";
  if (all) {
    seq.put('0');
    separator = ";";
  }
  if (fg) {
    seq.put(separator).number(foreground_code(to));
    separator = ";";
  }
  if (bg) {
    seq.put(separator).number(background_code(to));
    separator = ";";
  }
  if (blink) seq.put(separator).put((to & 0x80) ? "5" : "25");
  return seq.put('m').length;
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
    if (seq.length >= best.length) return;
    for (int i = 0; i < seq.length; ++i) buf[i] = seq.buf[i];
    best.length = seq.length;
  };
  if (row_ < 0) return best.length;
  if (row == row_ && column_ >= 0) {
    Seq seq{candidate};
    if (column > column_) seq.csi_count(column - column_, 'C');
    else if (column_ - column <= 2) for (int i = column; i < column_; ++i) seq.put('\b');
    else seq.csi_count(column_ - column, 'D');
    consider(seq);
  }
  if (row == row_ || row == row_ + 1) {
    // CR (and LF for the next row) then forward: also leaves a pending wrap.
    Seq seq{candidate};
    seq.put(row == row_ ? "\r" : "\r\n");
    if (column > 0) seq.csi_count(column, 'C');
    consider(seq);
  }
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
  row_ = row;
  column_ = column;
}

int AnsiWriter::colour_cost(int from, uint8_t to) {
  char buf[kMaxSequence];
  return compose_colours(from, to, buf);
}

int AnsiWriter::glyph_cost(uint16_t cell) {
  const char32_t ch = cp437_to_unicode(static_cast<uint8_t>(cell));
  return ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
}

void AnsiWriter::colours(std::string& out, uint8_t attribute) {
  char buf[kMaxSequence];
  out.append(buf, static_cast<size_t>(compose_colours(attribute_, attribute, buf)));
  attribute_ = attribute;
}

void AnsiWriter::put(std::string& out, uint16_t cell) {
  colours(out, static_cast<uint8_t>(cell >> 8));
  append_utf8(out, static_cast<uint8_t>(cell));
  if (column_ < 0) return;
  if (column_ + 1 < width_) ++column_;
  else column_ = -1;  // pending wrap at the last column
}

void AnsiWriter::show_cursor(std::string& out, bool shown) {
  if (shown_ == static_cast<int>(shown)) return;
  out += shown ? "\x1b[?25h" : "\x1b[?25l";
  shown_ = shown;
}

void AnsiWriter::hand_over(std::string& out) {
  out += "\x1b[0m\x1b[?25h";
  forget();
}

}  // namespace kt
