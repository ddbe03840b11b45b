// What the program writes to a redirected standard output, made fit for the
// files of the system it runs on. By default (POSIX) code page 437 bytes
// above 7Fh become UTF-8 and CR LF becomes LF; a CR that ends one write waits
// to see whether LF follows. Windows keeps the CR LF of DOS text files, and
// the PC's own bytes unless its console reads UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace kt {

class OutputText {
 public:
  enum class LineEnds { kLf, kCrLf };
  enum class Characters { kUtf8, kCodePage437 };

  OutputText() = default;
  OutputText(LineEnds line_ends, Characters characters) : line_ends_(line_ends), characters_(characters) {}

  void put(uint8_t byte);
  // The converted bytes so far, taken out. A waiting CR stays unless the
  // output ends here (`at_end`).
  std::string take(bool at_end);
  size_t size() const { return text_.size(); }

 private:
  void append(uint8_t byte);

  LineEnds line_ends_ = LineEnds::kLf;
  Characters characters_ = Characters::kUtf8;
  std::string text_;
  bool carriage_return_ = false;
};

}  // namespace kt
