// What the program writes to a redirected standard output, made fit for a
// POSIX file or pipe: code page 437 bytes above 7Fh become UTF-8 and CR LF
// becomes LF. A CR that ends one write waits to see whether LF follows.
#pragma once

#include <cstdint>
#include <string>

namespace kt {

class OutputText {
 public:
  void put(uint8_t byte);
  // The converted bytes so far, taken out. A waiting CR stays unless the
  // output ends here (`at_end`).
  std::string take(bool at_end);
  size_t size() const { return text_.size(); }

 private:
  std::string text_;
  bool carriage_return_ = false;
};

}  // namespace kt
