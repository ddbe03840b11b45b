// The colours and renditions that a run of SGR sequences sets, as a terminal
// keeps them for the cells written next: exactly (the parameters that set the
// same again on any terminal that knows them: 256 colours, RGB, italics,
// underline styles), and as the PC colour attribute nearest to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kt {

class SgrPen {
 public:
  // Applies the parameters of one SGR sequence (what stands between CSI and 'm').
  void apply(std::string_view parameters);

  // Parameters that set this pen from any other: "0" and what differs from
  // the terminal's defaults, such as "0;1;38;5;208".
  std::string parameters() const;
  // The nearest PC attribute: the colours as the PC's 16, reverse video
  // swapped in, blink as bit 7.
  uint8_t attribute() const;

 private:
  // A colour as set: empty for the default, else its parameters ("31",
  // "38;5;208", "38;2;10;200;10", "38:2::1:2:3"), and its nearest PC colour.
  struct Colour {
    std::string parameters;
    uint8_t pc = 0;
  };

  void apply_one(std::string_view item);
  // 38 or 48 with its colour in the parameters that follow ("5;n", "2;r;g;b"),
  // taken from `rest`, which moves past them.
  void apply_extended(int which, std::string_view& rest);
  void set_mode(int code, bool on);

  Colour fg_{"", 7};
  Colour bg_{"", 0};
  std::string underline_colour_;  // SGR 58 and its colour, as set
  std::string underline_style_;   // "4:n" when set in that form
  uint16_t modes_ = 0;            // bits by kModeCodes
};

}  // namespace kt
