// The parsers of what the terminal showed at the start: tmux's capture (UTF-8
// text with SGR sequences), GNU screen's hardcopy (a byte a cell) and the
// Linux console's /dev/vcsaN. Any input gives a backdrop of the size asked
// for, whose wide characters are whole (a left cell, then a right one);
// plain text, whole vcsa contents and printable hardcopy bytes come through
// unchanged.
//
// Input: the first byte picks the parser (by its value modulo 3: tmux,
// hardcopy, vcsa), the next two the rows and the columns, the rest is its input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/hosted/utf8.hpp"
#include "machine/terminal/screen_report.hpp"

namespace {

using namespace kt;
using Kind = BackdropCell::Kind;

void expect(bool holds) {
  if (!holds) std::abort();
}

void whole_and_sized(const Backdrop& backdrop, int rows, int columns) {
  expect(backdrop.rows() == rows && backdrop.columns() == columns);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const Kind kind = backdrop.at(row, column).kind;
      if (kind == Kind::kWide) expect(backdrop.at(row, column + 1).kind == Kind::kWideRight);
      if (kind == Kind::kWideRight) expect(backdrop.at(row, column - 1).kind == Kind::kWide);
    }
}

void tmux_capture(const std::string& text, int rows, int columns) {
  const Backdrop backdrop = parse_tmux_capture(text, rows, columns);
  whole_and_sized(backdrop, rows, columns);
  // Rows of printable ASCII before any escape sequence: the characters in
  // the default colours, blanks after.
  size_t at = 0;
  for (int row = 0; row < rows && at < text.size(); ++row) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (text.find('\x1b') < end || text.find('\x0e') < end) return;  // colours or line drawing may be set
    at = end + 1;
    bool plain = true;
    for (char c : line) plain = plain && c >= 0x20 && c <= 0x7E;
    if (!plain) continue;
    for (int column = 0; column < columns; ++column) {
      const char ch = column < static_cast<int>(line.size()) ? line[column] : ' ';
      const BackdropCell& cell = backdrop.at(row, column);
      expect(cell.glyph == std::string(1, ch) && cell.pen == 0 && cell.page == (0x0700 | static_cast<uint8_t>(ch)));
    }
  }
}

// Latin-1 as UTF-8.
std::string latin1(uint8_t byte) {
  const Utf8Bytes utf8 = utf8_bytes(byte);
  return std::string(utf8.bytes, utf8.length);
}

void hardcopy(const std::string& text, int rows, int columns) {
  const Backdrop backdrop = parse_screen_hardcopy(text, rows, columns);
  whole_and_sized(backdrop, rows, columns);
  // The first line: each cell read is its byte's Latin-1 character, blanks after the line.
  const int end = static_cast<int>(std::min(text.find('\n'), text.size()));
  for (int column = 0; column < columns; ++column) {
    if (!backdrop.known(0, column)) continue;
    const BackdropCell& cell = backdrop.at(0, column);
    expect(cell.glyph == (column < end ? latin1(static_cast<uint8_t>(text[column])) : " ") && cell.pen == 0);
  }
}

void vcsa(const std::string& bytes) {
  const std::optional<Backdrop> backdrop = parse_vcsa(bytes);
  const bool whole = bytes.size() >= 4 && bytes.size() >= 4 + 2 * static_cast<size_t>(static_cast<uint8_t>(bytes[0]) *
                                                                                       static_cast<uint8_t>(bytes[1]));
  expect(backdrop.has_value() == whole);
  if (!backdrop) return;
  const int rows = static_cast<uint8_t>(bytes[0]), columns = static_cast<uint8_t>(bytes[1]);
  whole_and_sized(*backdrop, rows, columns);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      const size_t i = 4 + 2 * static_cast<size_t>(row * columns + column);
      expect(backdrop->at(row, column).page ==
             (static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 8192) return 0;
  const int rows = 1 + data[1] % 60, columns = 1 + data[2] % 200;
  const std::string rest(reinterpret_cast<const char*>(data + 3), size - 3);
  switch (data[0] % 3) {
    case 0: tmux_capture(rest, rows, columns); break;
    case 1: hardcopy(rest, rows, columns); break;
    case 2: vcsa(std::string(reinterpret_cast<const char*>(data + 1), size - 1)); break;
  }
  return 0;
}
