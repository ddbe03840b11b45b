// Arguments in the locale's character set become code page 437, each word
// kept as typed for the command it may name.
#include "machine/terminal/locale_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kt {
namespace {

CommandLine line_in(const char* codeset, std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  return CommandLine::from_arguments(static_cast<int>(args.size()), args.data(), argument_reader(codeset));
}

// Typed in a Latin-1 or Latin-9 locale (once: CAF? instead of CAFÉ).
TEST(LocaleText, ArgumentsInAnEightBitLocaleBecomeCodePage437) {
  const CommandLine latin1 = line_in("ISO-8859-1", {"caf\xe9", "\xc9t\xe9", "\xa4"});
  EXPECT_EQ(latin1.tail(), "caf\x82 \x90t\x82 ?");  // é, É; ¤ has no CP437 form
  EXPECT_EQ(latin1.original_spelling("CAF\x82"), "caf\xe9") << "the word as typed, in the locale's bytes";
  EXPECT_EQ(line_in("ISO-8859-15", {"\xa4"}).tail(), "?");  // the euro sign
  EXPECT_EQ(line_in("ISO-8859-15", {"\xe9t\xe9"}).tail(), "\x82t\x82");
}

// UTF-8 locales, and the C locale whose bytes above 7Fh mean nothing of
// their own, read UTF-8; so does a character set iconv does not know.
TEST(LocaleText, Utf8AndAsciiLocalesReadUtf8) {
  for (const char* codeset : {"UTF-8", "utf8", "ANSI_X3.4-1968", "", "KT-NO-SUCH-CODESET"}) {
    SCOPED_TRACE(codeset);
    EXPECT_FALSE(argument_reader(codeset));
    EXPECT_EQ(line_in(codeset, {"caf\xc3\xa9"}).tail(), "caf\x82");
  }
}

TEST(LocaleText, MultiByteCharacterSetsGiveOneCellACharacter) {
  const CommandLine line = line_in("EUC-JP", {"a\xa4\xa2" "b"});  // あ between a and b
  EXPECT_EQ(line.tail(), "a?b");
  EXPECT_EQ(line.original_spelling("A?B"), "a\xa4\xa2" "b");
}

}  // namespace
}  // namespace kt
