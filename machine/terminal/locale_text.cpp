#include "machine/terminal/locale_text.hpp"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <memory>
#include <optional>

#include "machine/hosted/ascii.hpp"

namespace kt {
namespace {

constexpr char32_t kReplacement = U'\uFFFD';
constexpr char kCLocaleCodeset[] = "ANSI_X3.4-1968";
constexpr size_t kLongestCharacter = 4;  // bytes, in the character sets of locales

std::string normalised(const char* codeset) {
  std::string name;
  for (const char* at = codeset; *at; ++at)
    if (*at != '-' && *at != '_') name += ascii_upper(*at);
  return name;
}

bool names_ascii(const char* codeset) {
  const std::string name = normalised(codeset);
  return name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII" || name == "646";
}

// One character at a time through iconv: the shortest run of bytes that
// converts whole is the character.
class IconvReader {
 public:
  explicit IconvReader(iconv_t cd) : cd_(cd) {}
  ~IconvReader() { iconv_close(cd_); }
  IconvReader(const IconvReader&) = delete;
  IconvReader& operator=(const IconvReader&) = delete;

  char32_t read(std::string_view text, size_t& at) {
    for (size_t length = 1; length <= kLongestCharacter && at + length <= text.size(); ++length) {
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
      char in[kLongestCharacter];
      std::memcpy(in, text.data() + at, length);
      unsigned char out[4];
      char* in_at = in;
      char* out_at = reinterpret_cast<char*>(out);
      size_t in_left = length, out_left = sizeof out;
      if (iconv(cd_, &in_at, &in_left, &out_at, &out_left) != static_cast<size_t>(-1) && in_left == 0 &&
          out_left == 0) {
        at += length;
        return static_cast<char32_t>(out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3]);
      }
      if (errno != EINVAL) break;  // not the start of a character
    }
    ++at;
    return kReplacement;
  }

 private:
  iconv_t cd_;
};

// The name of the locale that the environment gives the characters: the
// first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
const char* ctype_locale_name() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* name = std::getenv(variable);
    if (name && *name) return name;
  }
  return "";
}

// The character set where the locale's name says it without the locale
// database: the C locale's ASCII, and UTF-8 ("en_US.UTF-8", "C.utf8@euro").
std::optional<std::string> codeset_in_name(const char* name) {
  if (!*name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0) return std::string(kCLocaleCodeset);
  const char* dot = std::strchr(name, '.');
  if (!dot) return std::nullopt;
  const std::string codeset(dot + 1, std::strcspn(dot + 1, "@"));
  if (names_utf8(codeset.c_str())) return std::string("UTF-8");
  return std::nullopt;
}

// The character set of the locale, from the locale database.
std::string codeset_of_locale() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return "";
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

}  // namespace

std::string locale_codeset() {
  const std::optional<std::string> named = codeset_in_name(ctype_locale_name());
  return named ? *named : codeset_of_locale();
}

bool names_utf8(const char* codeset) { return codeset != nullptr && normalised(codeset) == "UTF8"; }

CommandLine::CharacterReader argument_reader(const std::string& codeset) {
  if (codeset.empty() || names_utf8(codeset.c_str()) || names_ascii(codeset.c_str())) return {};
  const iconv_t cd = iconv_open("UTF-32BE", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  auto reader = std::make_shared<IconvReader>(cd);
  return [reader](std::string_view text, size_t& at) { return reader->read(text, at); };
}

}  // namespace kt
