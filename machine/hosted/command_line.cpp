/*
 * Turns the host's command line into a code page 437 tail of one byte per character, and through
 * append keeps beside each tail byte the original bytes it came from, so tail_ and originals_
 * always grow together. The constructor decodes UTF-8 itself, while from_arguments joins argv and
 * decodes with a given reader. original_spelling and interpreter_tail map CP437 words back to
 * those bytes.
 */
#include "machine/hosted/command_line.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include "machine/hosted/ascii.hpp"
#include "machine/hosted/cp437.hpp"
#include "machine/hosted/utf8.hpp"

namespace kt {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

CommandLine::CommandLine(std::string_view utf8) {
  Utf8Decoder decoder;
  std::string pending;  // bytes of the character under way
  for (size_t at = 0; at < utf8.size(); ++at) {
    const char byte = utf8[at];
    switch (decoder.push(static_cast<uint8_t>(byte))) {
      case Utf8Decoder::Result::kIncomplete:
        pending += byte;
        break;
      case Utf8Decoder::Result::kComplete:
        pending += byte;
        append(static_cast<char>(cp437_from_unicode(decoder.value())), pending);
        pending.clear();
        break;
      case Utf8Decoder::Result::kMalformed:
        append('?', std::string(1, byte));
        break;
      // The bytes gathered so far become one '?', and the index steps back so the byte that cut
      // them short is decoded afresh; a redo needs an earlier byte, so at is at least 1 here.
      case Utf8Decoder::Result::kMalformedRedo:
        append('?', pending);
        pending.clear();
        --at;  // the byte starts something new
        break;
    }
  }
  if (!pending.empty()) append('?', pending);
}

CommandLine CommandLine::from_arguments(int argc, const char* const* argv, const CharacterReader& read) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  if (!read) return CommandLine(joined);
  CommandLine line;
  for (size_t at = 0; at < joined.size();) {
    const size_t from = at;
    const char32_t ch = read(joined, at);
    // Forces at least one byte of progress, so a reader that leaves at in place cannot stall the
    // loop.
    at = std::max(at, from + 1);
    line.append(static_cast<char>(cp437_from_unicode(ch)), joined.substr(from, at - from));
  }
  return line;
}

int CommandLine::copy_tail(uint8_t* out, int capacity) const {
  // The full length is returned even when capacity cuts the copy short, so callers can see the
  // tail was longer.
  const int length = static_cast<int>(std::min<size_t>(tail_.size(), INT_MAX));
  const int count = std::min(capacity, length);
  if (count > 0) std::memcpy(out, tail_.data(), static_cast<size_t>(count));
  return length;
}

void CommandLine::append(char tail_byte, std::string original) {
  tail_ += tail_byte;
  originals_.push_back(std::move(original));
}

std::string CommandLine::original_spelling(const std::string& text) const {
  const size_t length = text.size();
  for (size_t at = 0; length > 0 && at + length <= tail_.size(); ++at) {
    // Only a whole blank-bounded word matches: for tail "x.txt b" and text "B", at 6 passes and
    // originals_[6] is returned.
    if (at > 0 && !is_blank(tail_[at - 1])) continue;
    if (at + length < tail_.size() && !is_blank(tail_[at + length])) continue;
    if (!same_ignoring_case(std::string_view(tail_).substr(at, length), text)) continue;
    std::string spelled;
    for (size_t i = 0; i < length; ++i) spelled += originals_[at + i];
    return spelled;
  }
  std::string converted;
  for (char c : text) {
    if (static_cast<uint8_t>(c) < 0x80) converted += c;  // control bytes stay what they are
    else append_utf8(converted, static_cast<uint8_t>(c));
  }
  return converted;
}

CommandLine::InterpreterTail CommandLine::interpreter_tail(const uint8_t* tail, int length) const {
  const std::string text(reinterpret_cast<const char*>(tail), static_cast<size_t>(std::max(length, 0)));
  const bool has_switch = text.size() >= 2 && text[0] == '/' && ascii_upper(text[1]) == 'C';
  // For "/C  dir" the command starts at 4, giving switches "/C  "; with only blanks after the
  // switch, npos is clamped to the size, so the command is empty.
  const size_t command_at = has_switch ? std::min(text.find_first_not_of(' ', 2), text.size()) : 0;
  return InterpreterTail{text.substr(0, command_at), original_spelling(text.substr(command_at))};
}

}  // namespace kt
