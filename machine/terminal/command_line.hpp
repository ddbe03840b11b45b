// The command tail a DOS program would find, made from the arguments: argv[1]
// on, joined by single blanks, each UTF-8 character turned into its code page
// 437 byte ('?' when it has none), at most 126 bytes. Each tail byte keeps the
// UTF-8 bytes it came from, so a word of the tail can be handed on spelled as
// the user typed it.
#pragma once

#include <string>
#include <vector>

namespace kt {

class CommandLine {
 public:
  static constexpr size_t kMaxTail = 126;

  CommandLine(int argc, const char* const* argv);

  // Code page 437, at most kMaxTail bytes.
  const std::string& tail() const { return tail_; }

  // `text` (code page 437, in any letter case) as the user spelled it: when it
  // is a word of the tail (compared with a-z upper-cased), the original UTF-8
  // bytes of that word; else `text` turned into UTF-8.
  std::string original_spelling(const std::string& text) const;

 private:
  void append(char tail_byte, std::string original);

  std::string tail_;
  std::vector<std::string> originals_;  // one per tail byte
};

}  // namespace kt
