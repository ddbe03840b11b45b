#include "machine/hosted/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/hosted/output_text.hpp"

namespace kt {
namespace {

CommandLine line_of(std::vector<const char*> args) {
  args.insert(args.begin(), "prog");
  return CommandLine::from_arguments(static_cast<int>(args.size()), args.data());
}

TEST(CommandLine, ArgumentsJoinedBySingleBlanksInCodePage437) {
  const std::pair<std::vector<const char*>, std::string> cases[] = {
      {{}, ""},
      {{"10", "5", "red", "/tColour"}, "10 5 red /tColour"},
      {{"a b", "", "c"}, "a b  c"},                       // blanks inside an argument stay
      {{"caf\xc3\xa9", "\xe2\x95\x94"}, "caf\x82 \xc9"},  // é and ╔
      {{"\xe2\x82\xac", "\xe6\x97\xa5\xe6\x9c\xac"}, "? ??"},  // no code page 437 form
      {{"\xff", "\xc3", "a\xc3" "b"}, "? ? a?b"},          // malformed UTF-8
      {{"\xe0\x80\xaf", "\xc0\xaf"}, "??? ??"},             // overlong forms of '/'
      {{"\xed\xa0\x80x"}, "???x"},                             // a surrogate
  };
  for (const auto& [args, tail] : cases) EXPECT_EQ(line_of(args).tail(), tail);
}

TEST(CommandLine, TheWholeLineHoweverLong) {
  std::string long_word(200, 'x');
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\xc3\xa9";
  EXPECT_EQ(line_of({long_word.c_str()}).tail(), long_word);
  EXPECT_EQ(line_of({"ab", accented.c_str(), "cd"}).tail(), "ab " + std::string(100, '\x82') + " cd");
}

TEST(CommandLine, RawLineKeepsItsBlanksAndTabs) {
  CommandLine line("  10\t5   red ");
  EXPECT_EQ(line.tail(), "  10\t5   red ");
  EXPECT_EQ(line.original_spelling("RED"), "red");
}

TEST(CommandLine, CopiesWhatFitsAndGivesTheWholeLength) {
  CommandLine line(" 10 5 red");
  uint8_t out[4] = {};
  EXPECT_EQ(line.copy_tail(nullptr, 0), 9);
  EXPECT_EQ(line.copy_tail(out, 4), 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), " 10 ");
}

TEST(CommandLine, WordsComeBackAsTheUserSpelledThem) {
  CommandLine line = line_of({"12:00", "./R\xc3\xa9sum\xc3\xa9.sh", "ls", "LS"});
  EXPECT_EQ(line.original_spelling("./R\x82SUM\x82.SH"), "./R\xc3\xa9sum\xc3\xa9.sh");
  EXPECT_EQ(line.original_spelling("LS"), "ls");  // the first word that matches
  EXPECT_EQ(line.original_spelling("12:00"), "12:00");
  // Not a whole word of the tail: the text itself, in UTF-8.
  EXPECT_EQ(line.original_spelling("L"), "L");
  EXPECT_EQ(line.original_spelling("R\x82SUM\x82"), "R\xc3\xa9SUM\xc3\xa9");
  EXPECT_EQ(line.original_spelling(""), "");
  // A match must start a word: not the end of "aLs".
  EXPECT_EQ(line_of({"aLs", "ls"}).original_spelling("LS"), "ls");
}

TEST(OutputText, CodePage437BecomesUtf8AndCrLfBecomesLf) {
  OutputText out;
  for (uint8_t byte : std::string("caf\x82\r\nA\rB\r")) out.put(byte);
  EXPECT_EQ(out.take(false), "caf\xc3\xa9\nA\rB");
  out.put('\n');  // the CR that ended the last write pairs with this LF
  EXPECT_EQ(out.take(false), "\n");
  out.put('\r');
  EXPECT_EQ(out.take(true), "\r");
  EXPECT_EQ(out.take(true), "");
}

TEST(OutputText, WindowsKeepsCrLfAndTheBytesOrTurnsThemIntoUtf8) {
  using Ends = OutputText::LineEnds;
  using Characters = OutputText::Characters;
  const struct {
    Characters characters;
    std::string expected;
  } cases[] = {
      {Characters::kCodePage437, "caf\x82\r\nA\rB\r"},
      {Characters::kUtf8, "caf\xc3\xa9\r\nA\rB\r"},
  };
  for (const auto& [characters, expected] : cases) {
    OutputText out(Ends::kCrLf, characters);
    for (uint8_t byte : std::string("caf\x82\r\nA\rB\r")) out.put(byte);
    EXPECT_EQ(out.take(false), expected);  // a CR that ends the write waits for nothing
  }
}

}  // namespace
}  // namespace kt
