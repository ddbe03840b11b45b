// The parsers of what the terminal showed at the start: tmux's capture (UTF-8
// text with SGR sequences) and the Linux console's /dev/vcsaN. Any input
// gives 80 x 25 cells or nothing; plain text and whole vcsa contents come
// through unchanged.
//
// Input: the first byte picks the parser (even: tmux, odd: vcsa), the rest is its input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/terminal/screen_report.hpp"

namespace {

using namespace kt;

constexpr int kColumns = 80;
constexpr int kRows = 25;

void tmux_capture(const std::string& text) {
  const ScreenContents cells = parse_tmux_capture(text);
  if (cells.size() != static_cast<size_t>(kColumns * kRows)) std::abort();
  // Rows of printable ASCII before any escape sequence: the characters in 07h, blanks after.
  size_t at = 0;
  for (int row = 0; row < kRows && at < text.size(); ++row) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (text.find('\x1b') < at) return;  // colours may be set
    at = end + 1;
    bool plain = true;
    for (char c : line) plain = plain && c >= 0x20 && c <= 0x7E;
    if (!plain) continue;
    for (int column = 0; column < kColumns; ++column) {
      const uint8_t ch = column < static_cast<int>(line.size()) ? static_cast<uint8_t>(line[column]) : ' ';
      if (cells[static_cast<size_t>(row * kColumns + column)] != (0x0700 | ch)) std::abort();
    }
  }
}

void vcsa(const std::string& bytes) {
  const std::optional<ScreenContents> cells = parse_vcsa(bytes);
  const bool whole = bytes.size() >= 4 && bytes.size() >= 4 + 2 * static_cast<size_t>(static_cast<uint8_t>(bytes[0]) *
                                                                                       static_cast<uint8_t>(bytes[1]));
  if (cells.has_value() != whole) std::abort();
  if (!cells) return;
  if (cells->size() != static_cast<size_t>(kColumns * kRows)) std::abort();
  const int rows = static_cast<uint8_t>(bytes[0]), columns = static_cast<uint8_t>(bytes[1]);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      uint16_t want = 0x0720;
      if (row < rows && column < columns) {
        const size_t i = 4 + 2 * static_cast<size_t>(row * columns + column);
        want = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
      }
      if ((*cells)[static_cast<size_t>(row * kColumns + column)] != want) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) tmux_capture(rest);
  else vcsa(rest);
  return 0;
}
