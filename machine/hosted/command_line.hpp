// The command tail a DOS program would find, made from the hosted system's
// command line: each UTF-8 character turned into its code page 437 byte ('?'
// when it has none, and for malformed bytes), the whole line, however long.
// Each tail byte keeps the UTF-8 bytes it came from, so a word of the tail can
// be handed on spelled as the user typed it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kt {

class CommandLine {
 public:
  // Reads the character of `text` at `at` and moves past its bytes: a
  // character set other than UTF-8. Bytes that make no character give
  // U+FFFD (and move past at least one byte).
  using CharacterReader = std::function<char32_t(std::string_view text, size_t& at)>;

  // The tail as the system keeps it, after the program's name (Windows).
  explicit CommandLine(std::string_view utf8);
  // argv[1] on, joined by single blanks (POSIX): UTF-8, or the character
  // set that `read` reads when there is one.
  static CommandLine from_arguments(int argc, const char* const* argv, const CharacterReader& read = {});

  // Code page 437.
  const std::string& tail() const { return tail_; }
  // The tail as Machine::command_tail hands it on: up to `capacity` bytes
  // stored in `out`, the whole tail's length returned.
  int copy_tail(uint8_t* out, int capacity) const;

  // `text` (code page 437, in any letter case) as the user spelled it: when it
  // is a word of the tail (compared with a-z upper-cased), the original UTF-8
  // bytes of that word; else `text` turned into UTF-8.
  std::string original_spelling(const std::string& text) const;

  // A tail the core built for the command interpreter ("/C", a blank and the
  // command, in code page 437), with the command as the user spelled it.
  struct InterpreterTail {
    std::string switches;  // "/C " as the core wrote it (empty when it has none)
    std::string command;   // UTF-8
  };
  InterpreterTail interpreter_tail(const uint8_t* tail, int length) const;

 private:
  CommandLine() = default;
  void append(char tail_byte, std::string original);

  std::string tail_;
  std::vector<std::string> originals_;  // one per tail byte
};

}  // namespace kt
