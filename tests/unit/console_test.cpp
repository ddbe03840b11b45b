/*
 * Drives the Console through the Harness on the sim machine. Each test checks what an operation
 * leaves on the emulated screen, in redirected output, in the cursor shape, in the run records or
 * in the exit status. Each case builds a fresh Harness, so the screen, keys, clock and environment
 * start over. Machine state is set on h.sim before h.run. Checks sit inside the body while the
 * runtime lives, or after it to see what the program's end restored. Rows and columns passed to
 * Console are 1-based, while those read back from the sim are 0-based.
 */
#include <gtest/gtest.h>

#include "tests/unit/harness.hpp"

namespace kt::test {
namespace {

using namespace sim_keys;

// Only leading spaces are dropped, so a leading tab stays, and trailing blanks stay too. Lowercase
// letters go up while bytes above 0x7F pass unchanged. A CR ends the tail, so "ab\rcd" gives "AB".
TEST(CommandTail, LeadingBlanksGoLettersGoUp) {
  const std::pair<std::string, std::string> cases[] = {
      {"  abc  Def  ", "ABC  DEF  "},
      {"\tabc", "\tABC"},
      {"   ", ""},
      {"z\x84\xE1{", "Z\x84\xE1{"},
      {"ab\rcd", "AB"},
      {std::string(300, 'x'), std::string(300, 'X')},  // a hosted machine's line, however long
  };
  for (const auto& [tail, expected] : cases) {
    Harness h;
    h.sim.set_tail(tail);
    h.run([&](Runtime&, Console& console) { EXPECT_EQ(str(console.command_tail()), expected); });
  }
}

// The 85 x's fill row 23 and put five on row 24. The line's end on row 24 scrolls rows 1 to 24 up
// one, which moves the x's to indices 21 and 22, drops row 1's 'A' and leaves row 25's cell
// untouched.
TEST(Printing, WrapsAtColumn80AndScrollsRows1To24) {
  Harness h;
  h.sim.pc().set_cursor({22, 0});  // row 23
  h.sim.pc().poke16(kColourSeg, 2 * 24 * 80, 0x4E5A);  // row 25 holds a 'Z'
  h.sim.pc().poke16(kColourSeg, 0, 0x0741);             // row 1 holds an 'A'
  h.run([&](Runtime& rt, Console& console) {
    console.print_line(Text(rt, std::string(85, 'x').c_str()));  // rows 23 and 24, then a scroll
    EXPECT_EQ(h.sim.row_text(21), std::string(80, 'x'));
    EXPECT_EQ(h.sim.row_text(22).substr(0, 6), "xxxxx ");
    EXPECT_EQ(h.sim.row_text(23), std::string(80, ' '));
    EXPECT_EQ(h.sim.pc().cursor().row, 23);  // still row 24
    EXPECT_EQ(h.sim.row_text(0)[0], ' ');  // the 'A' scrolled away
    EXPECT_EQ(h.sim.pc().cell(24, 0), 0x4E5A);
    // Row 25 lies outside the scrolled band, so its new line lands on row 24 and scrolls the band
    // again, moving the x rows up to indices 20 and 21.
    console.place_cursor(25, 1, 0);
    console.print_line(Text());  // a new line from row 25 goes to row 24 with the scroll
    EXPECT_EQ(h.sim.pc().cursor().row, 23);
    EXPECT_EQ(h.sim.row_text(20), std::string(80, 'x'));
    EXPECT_EQ(h.sim.row_text(21).substr(0, 6), "xxxxx ");
    EXPECT_EQ(h.sim.pc().cell(24, 0), 0x4E5A);
    // Columns 79 and 80 take "ab", so the next print starts row 4 at column 1 and leaves the
    // cursor at index 1.
    console.place_cursor(3, 79, 0);
    console.print(Text(rt, "ab"));
    console.print(Text(rt, "c"));  // past column 80: next row
    EXPECT_EQ(h.sim.row_text(2).substr(78), "ab");
    EXPECT_EQ(h.sim.row_text(3)[0], 'c');
    EXPECT_EQ(h.sim.pc().cursor().column, 1);
  });
}

// The start shape is left alone until the first print sets the hidden bit.
TEST(Printing, CursorIsHiddenFromTheFirstScreenOperation) {
  Harness h;
  h.sim.pc().set_cursor_shape(0x0607);
  h.run([&](Runtime& rt, Console& console) {
    EXPECT_EQ(h.sim.pc().cursor_shape(), 0x0607);
    console.print(Text(rt, "x"));
    EXPECT_TRUE(h.sim.pc().cursor_shape() & kCursorHidden);
  });
  EXPECT_EQ(h.sim.pc().cursor_shape(), 0x0607);  // the end puts the start shape back
}

// With stdout redirected, print writes its bytes as given and print_line adds CR LF, so an empty
// line gives CR LF alone; the screen's first row stays blank.
TEST(Printing, RedirectedOutputGetsCrLf) {
  Harness h;
  h.sim.redirect_stdout();
  h.run([](Runtime& rt, Console& console) {
    console.print(Text(rt, "Current Time: "));
    console.print_line(Text(rt, "12:00:00"));
    console.print_line(Text());
  });
  EXPECT_EQ(h.sim.stdout_bytes(), "Current Time: 12:00:00\r\n\r\n");
  EXPECT_EQ(h.sim.row_text(0), std::string(80, ' '));
}

// set_colours(14, 1) gives attribute 0x1E, with background 1 in the high nibble and foreground 14
// in the low. clear_screen fills all 25 rows with blanks in that attribute, wipes the earlier
// "text" and homes the cursor.
TEST(ClearScreen, BlanksAllRowsInTheCurrentAttribute) {
  Harness h;
  h.sim.pc().set_cursor({10, 10});
  h.run([&](Runtime& rt, Console& console) {
    console.print(Text(rt, "text"));
    console.set_colours(14, 1);
    console.clear_screen();
  });
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(h.sim.row_text(row), std::string(80, ' '));
    EXPECT_EQ(h.sim.attribute_at(row, 79), 0x1E);
  }
  EXPECT_EQ(h.sim.pc().cursor().row, 0);
  EXPECT_EQ(h.sim.pc().cursor().column, 0);
}

// The cases fit attribute = fg & 15, plus 0x80 when fg is 16 or more, plus (bg & 7) << 4. For
// example, fg 16 with bg 9 gives 0x80 | 0x10 = 0x90, and bg 8 adds nothing.
TEST(Colours, AttributeKeepsBit3OfTheBackgroundOut) {
  const struct { Int fg, bg; uint8_t attribute; } cases[] = {
      {0, 2, 0x20}, {7, 0, 0x07}, {16, 9, 0x90}, {31, 15, 0xFF}, {15, 8, 0x0F}};
  for (const auto& c : cases) {
    Harness h;
    h.run([&](Runtime&, Console& console) {
      console.set_colours(c.fg, c.bg);
      EXPECT_EQ(console.attribute(), c.attribute) << c.fg << "," << c.bg;
    });
  }
}

// Console operations with values out of range.
TEST(Console, OutOfRangeIsAnIllegalFunctionCall) {
  // The refused values bound row to 1..25, column to 1..80, the third argument to 0..1, foreground
  // to 0..31 and background to 0..15; a command of 125 blanks is refused too. Each case must end
  // the program with status 0, with the report after a CR LF.
  const std::vector<std::function<void(Runtime&, Console&)>> cases = {
      [](Runtime&, Console& c) { c.place_cursor(26, 1, 0); },
      [](Runtime&, Console& c) { c.place_cursor(0, 1, 0); },
      [](Runtime&, Console& c) { c.place_cursor(1, 0, 0); },
      [](Runtime&, Console& c) { c.place_cursor(1, 81, 0); },
      [](Runtime&, Console& c) { c.place_cursor(1, 1, 2); },
      [](Runtime&, Console& c) { c.set_colours(32, 0); },
      [](Runtime&, Console& c) { c.set_colours(0, 16); },
      [](Runtime&, Console& c) { c.set_colours(-1, 0); },
      [](Runtime& rt, Console& c) { c.run_command(blanks(rt, 125)); },
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Harness h;
    h.sim.redirect_stdout();
    EXPECT_EQ(h.run_to_program_end(cases[i]), 0);
    EXPECT_EQ(h.sim.stdout_bytes().substr(0, 23), "\r\nIllegal function call") << "case " << i;
  }
  // The upper edges themselves are accepted: row 25 lands at index 24.
  Harness h;
  h.run([](Runtime&, Console& c) { c.place_cursor(25, 80, 1); });
  EXPECT_EQ(h.sim.pc().cursor().row, 24);
}

// poll_key gives one byte for a plain key and a NUL plus a second byte for an extended one. It
// gives empty text for no key and for keys it does not deliver. The second poll shows that each
// key is taken only once.
TEST(PollKey, KeyCodes) {
  const struct { uint16_t key; std::string code; } cases[] = {
      {kA, "a"}, {kEnter, "\r"}, {kEsc, "\x1b"}, {kUp, std::string("\0H", 2)},
      {kGreyUp, std::string("\0H", 2)}, {kF1, std::string("\0;", 2)}, {kCtrlUp, ""},
      // Home and Alt+A are delivered; the keypad's centre and Alt+[ are not.
      {0x4700, std::string("\0G", 2)}, {0x1E00, std::string("\0\x1e", 2)}, {0x4C00, ""}, {0x1A00, ""},
  };
  for (const auto& c : cases) {
    Harness h;
    h.sim.add_key(c.key);
    h.run([&](Runtime&, Console& console) {
      EXPECT_EQ(str(console.poll_key()), c.code) << c.key;
      EXPECT_EQ(str(console.poll_key()), "");
    });
  }
}

// Redirected bytes come back unchanged, a byte 0 included. Polling past the last byte ends the
// program, which is the only way out of the endless loop.
TEST(PollKey, RedirectedInputEndsTheProgramAtItsEnd) {
  Harness h;
  h.sim.redirect_stdin(std::string("\0x", 2));
  std::string seen;
  int status = h.run_to_program_end([&](Runtime& rt, Console& console) {
    rt.set_exit_status(7);
    for (;;) seen += str(console.poll_key());
  });
  EXPECT_EQ(seen, std::string("\0x", 2));
  EXPECT_EQ(status, 7);  // the end carries whatever status was set
}

// Centiseconds of 50 or more round up and carry into the minutes and hours. 23:59:59.50 becomes
// "24:00:00", with no wrap to 00.
TEST(ClockText, RoundsToTheNearestSecond) {
  const struct { int h, m, s, cs; const char* text; } cases[] = {
      {9, 5, 3, 49, "09:05:03"}, {9, 5, 3, 50, "09:05:04"}, {23, 59, 59, 50, "24:00:00"},
      {10, 59, 59, 99, "11:00:00"}, {0, 0, 0, 0, "00:00:00"}};
  for (const auto& c : cases) {
    Harness h;
    h.sim.set_time(c.h, c.m, c.s, c.cs);
    h.run([&](Runtime&, Console& console) { EXPECT_EQ(str(console.clock_text()), c.text); });
  }
}

// Key presses are watched from the pause's start to its end, whichever way
// it ends, and asked for only then.
TEST(Pause, EndsAfterItsTicksOrAtAKeyThatStaysWaiting) {
  Harness h;
  h.sim.set_time(10, 0, 0);
  uint64_t start = h.sim.now_ms();
  // The key arrives 3 s into a 10 s pause and ends it early. It stays in the buffer for the poll
  // that follows.
  h.sim.add_key(start + 3000, kA);
  h.run([&](Runtime&, Console& console) {
    console.pause(10);
    EXPECT_EQ(h.sim.now_ms() - start, 3000u);
    EXPECT_FALSE(h.sim.keys_watched());
    EXPECT_EQ(str(console.poll_key()), "a");
    uint32_t ticks = h.sim.ticks();
    console.pause(10);  // 182 ticks
    EXPECT_EQ(h.sim.ticks() - ticks, 182u);
    EXPECT_FALSE(h.sim.keys_watched());
  });
  // Every key poll in the run happened while keys were watched.
  EXPECT_EQ(h.sim.unwatched_key_polls(), 0u);
}

// Wherever the start falls within a tick, pause(10) ends after 182 ticks through a single wait
// rather than a loop of shorter ones.
TEST(Pause, WaitsForItsTicksInOneWakeUp) {
  for (int hundredths : {0, 1, 3, 5}) {  // the start at several places within a tick
    Harness h;
    h.sim.set_time(10, 0, 0, hundredths);
    h.run([&](Runtime&, Console& console) {
      uint32_t ticks = h.sim.ticks();
      uint32_t waits = h.sim.waits();
      console.pause(10);
      EXPECT_EQ(h.sim.ticks() - ticks, 182u) << hundredths;
      EXPECT_EQ(h.sim.waits() - waits, 1u) << hundredths;
    });
  }
}

TEST(Pause, LimitIs18TicksASecondAndAFifthOfASecondRounded) {
  // 18 ticks a second, plus n / 5 ticks with a remainder above 2 adding one.
  const struct { int32_t seconds; uint32_t ticks; } cases[] = {
      {1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {6, 109}, {7, 127}, {8, 146}, {10, 182}, {131071, 2385492},
  };
  // For example, 3 s gives 54 + 0 with remainder 3, so 55. 8 s gives 144 + 1 with remainder 3, so
  // 146. 131071 s gives 2359278 + 26214 = 2385492.
  for (const auto& c : cases) {
    Harness h;
    h.run([&](Runtime&, Console& console) {
      uint32_t ticks = h.sim.ticks();
      console.pause(c.seconds);
      EXPECT_EQ(h.sim.ticks() - ticks, c.ticks) << c.seconds << " s";
    });
  }
}

// Zero, a negative count and 131072, one past the largest count above, set no tick limit, so the
// pause lasts until the key arrives 5 hours in.
TEST(Pause, ZeroNegativeOrHugeWaitOnlyForAKey) {
  for (int32_t seconds : {0, -5, 131072}) {
    Harness h;
    uint64_t start = h.sim.now_ms();
    h.sim.add_key(start + 5 * 3600 * 1000, kA);
    h.run([&](Runtime&, Console& console) { console.pause(seconds); });
    EXPECT_EQ(h.sim.now_ms() - start, 5u * 3600 * 1000) << seconds;
  }
}

// COMSPEC is matched by case, so the lowercase name and an absent one both fall back to
// \COMMAND.COM. The tail is /C, a space and the command. The cursor is shown while the command
// runs and hidden again after.
TEST(RunCommand, FindsTheInterpreterAndPassesSlashC) {
  const struct { const char* env; const char* program; } cases[] = {
      {"COMSPEC=C:\\DOS\\COMMAND.COM", "C:\\DOS\\COMMAND.COM"},
      {"comspec=C:\\X.COM", "\\COMMAND.COM"},
      {nullptr, "\\COMMAND.COM"},
  };
  for (const auto& c : cases) {
    Harness h;
    if (c.env) h.sim.set_env(c.env);
    uint16_t shape_during_run = 0;
    h.sim.on_run([&](SimMachine& sim) { shape_during_run = sim.cursor_shape(); });
    h.run([&](Runtime& rt, Console& console) {
      console.run_command(Text(rt, "BACKUP.BAT"));
      EXPECT_TRUE(h.sim.pc().cursor_shape() & kCursorHidden) << "hidden again after the run";
    });
    ASSERT_EQ(h.sim.runs().size(), 1u);
    EXPECT_EQ(h.sim.runs()[0].program, c.program);
    EXPECT_EQ(h.sim.runs()[0].tail, "/C BACKUP.BAT");
    EXPECT_FALSE(shape_during_run & kCursorHidden);
  }
}

// The interpreter's path is used whole, however long, as far as the string
// space can hold it; a longer one is refused, never run cut.
TEST(RunCommand, TheInterpretersPathWholeOrRefused) {
  // Within the Harness's 40000-byte string space, paths of 30000 bytes run and paths of 32767 do
  // not. A 9000-byte path is refused once 32000 bytes are already taken.
  const struct { size_t length; uint16_t space_taken; bool runs; } cases[] = {
      {127, 0, true},   {128, 0, true},     {4096, 0, true},  {30000, 0, true},
      {32767, 0, false}, {50000, 0, false}, {9000, 32000, false},
  };
  for (const auto& c : cases) {
    Harness h;
    h.sim.redirect_stdout();
    const std::string path = "C:\\" + std::string(c.length - 11, 'd') + "\\CMD.EXE";
    h.sim.set_env("COMSPEC=" + path);
    uint16_t free_before = 0;
    auto body = [&](Runtime& rt, Console& console) {
      // Holds space_taken bytes of string space for the whole body, shrinking what the path can
      // use.
      const Text taken = Text::uninitialized(rt, static_cast<Int>(c.space_taken));
      free_before = rt.strings().free_bytes();
      console.run_command(Text(rt, "X"));
      EXPECT_EQ(rt.strings().free_bytes(), free_before) << "the path's storage given back";
    };
    if (c.runs) {
      h.run(body, "TAMSEL");
      ASSERT_EQ(h.sim.runs().size(), 1u) << c.length;
      EXPECT_EQ(h.sim.runs()[0].program, path) << c.length;
    } else {
      h.run_to_program_end(body, "TAMSEL");
      EXPECT_TRUE(h.sim.runs().empty()) << c.length;
      EXPECT_EQ(h.report().substr(0, 21), "Illegal function call") << c.length;
    }
  }
}

// The command leaves the cursor on row 25, so output after the run starts with a new line. That
// line scrolls and lands at row 24, column 1.
TEST(RunCommand, OutputContinuesWhereTheCommandLeftTheCursor) {
  Harness h;
  h.sim.on_run([](SimMachine& sim) { sim.set_cursor({24, 5}); });
  h.run([&](Runtime& rt, Console& console) {
    console.run_command(Text(rt, "X"));
    EXPECT_EQ(h.sim.pc().cursor().row, 23);  // from row 25 a new line first
    EXPECT_EQ(h.sim.pc().cursor().column, 0);
  });
}

// An interpreter that cannot start is fatal, with status 0. Not enough memory reports Out of
// memory and a missing file reports Illegal function call; substr(2) skips the CR LF before the
// message.
TEST(RunCommand, InterpreterThatCannotStartIsFatal) {
  const struct { int dos_error; const char* message; } cases[] = {
      {kDosNotEnoughMemory, "Out of memory"}, {kDosFileNotFound, "Illegal function call"}};
  for (const auto& c : cases) {
    Harness h;
    h.sim.redirect_stdout();
    h.sim.set_run_result(c.dos_error);
    EXPECT_EQ(h.run_to_program_end([](Runtime& rt, Console& console) { console.run_command(Text(rt, "X")); },
                                   "TAMSEL"),
              0);
    EXPECT_EQ(h.sim.stdout_bytes().substr(2, strlen(c.message)), c.message);
  }
}

}  // namespace
}  // namespace kt::test
