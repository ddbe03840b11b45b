// UTF-16, the Windows API's text, and UTF-8, the hosted machines' text.
#pragma once

#include <string>
#include <string_view>

namespace kt {

std::string to_utf8(std::wstring_view text);
std::wstring to_utf16(std::string_view text);

}  // namespace kt
