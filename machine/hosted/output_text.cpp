/*
 * Converts each put() byte into text_ for take(). CR LF mode passes line ends through, while LF
 * mode holds a CR in carriage_return_ until the next byte, so "\r\n" becomes "\n" and "\rX" stays
 * "\rX".
 */
#include "machine/hosted/output_text.hpp"

#include "machine/hosted/cp437.hpp"

namespace kt {

void OutputText::put(uint8_t byte) {
  if (line_ends_ == LineEnds::kCrLf) {
    append(byte);
    return;
  }
  if (carriage_return_) {
    carriage_return_ = false;
    if (byte != '\n') text_ += '\r';
  }
  if (byte == '\r') carriage_return_ = true;
  else append(byte);
}

void OutputText::append(uint8_t byte) {
  if (byte < 0x80 || characters_ == Characters::kCodePage437) text_ += static_cast<char>(byte);
  else append_utf8(text_, byte);
}

std::string OutputText::take(bool at_end) {
  if (at_end && carriage_return_) {
    carriage_return_ = false;
    text_ += '\r';
  }
  std::string out;
  out.swap(text_);
  return out;
}

}  // namespace kt
