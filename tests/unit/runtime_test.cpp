/*
 * Checks the runtime's fatal error report, the start-up check of the DOS version and what the end
 * of a program leaves on the screen. Each test runs a body on the simulated machine through the
 * harness, then reads back its console, standard output, screen memory, clock and key buffer.
 * Bodies that stop the program go through run_to_program_end, bodies that return go through run.
 */
#include <gtest/gtest.h>

#include <regex>

#include "tests/unit/harness.hpp"

namespace kt::test {
namespace {

using namespace sim_keys;

TEST(FatalReport, FullFormOnTheConsoleWaitsForAKey) {
  Harness h;
  h.sim.add_key(kSpace);              // already waiting: emptied from the buffer
  h.sim.add_key(60 * 1000 * 60 * 13, kA);  // the key that returns to the system
  int status = h.run_to_program_end([](Runtime& rt, Console&) {
    ModuleScope scope(rt, "WINDMAN");
    rt.fail(Error::kDivisionByZero);
  });
  EXPECT_EQ(status, 0);
  std::regex form("\r\nDivision by zero in module WINDMAN  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n"
                  "\r\nHit any key to return to system\r\n");
  EXPECT_TRUE(std::regex_match(h.sim.console_out_bytes(), form)) << h.sim.console_out_bytes();
  EXPECT_GE(h.sim.now_ms(), 13u * 3600 * 1000);  // it waited for the key
  // Both keys are gone: the space already waiting was emptied before the prompt, and the A was
  // taken as the key that ends it.
  EXPECT_FALSE(h.sim.key_ready());
}

TEST(FatalReport, RedirectedHandlesGetNoKeyWait) {
  for (bool redirect_out : {true, false}) {
    Harness h;
    if (redirect_out) h.sim.redirect_stdout();
    else h.sim.redirect_stdin("");
    h.run_to_program_end([](Runtime& rt, Console&) { rt.fail(Error::kOutOfStringSpace); }, "TAMSEL");
    // The module name fills eight places before the blank: TAMSEL, six letters, gets three blanks,
    // as WINDMAN, seven, gets two. No key prompt follows when either handle is redirected.
    std::regex form("\r\nOut of string space in module TAMSEL   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
    EXPECT_TRUE(std::regex_match(h.sim.console_out_bytes(), form)) << h.sim.console_out_bytes();
    if (redirect_out) {
      // With standard output redirected, the report goes there too, byte for byte as on the
      // console.
      EXPECT_EQ(h.sim.stdout_bytes(), h.sim.console_out_bytes());
    }
  }
}

TEST(FatalReport, EveryErrorHasItsMessage) {
  const std::pair<Error, const char*> cases[] = {
      {Error::kIllegalFunctionCall, "Illegal function call"}, {Error::kOverflow, "Overflow"},
      {Error::kOutOfMemory, "Out of memory"}, {Error::kSubscriptOutOfRange, "Subscript out of range"},
      {Error::kDivisionByZero, "Division by zero"}, {Error::kTypeMismatch, "Type mismatch"},
      {Error::kOutOfStringSpace, "Out of string space"}};
  for (auto [error, message] : cases) EXPECT_STREQ(error_message(error), message);
}

TEST(FatalReport, OnTheScreenAtTheCursorInTheColoursThere) {
  Harness h;
  h.sim.redirect_stdin("");
  h.sim.pc().set_cursor({4, 0});
  // Offset 2 * 5 * 80 = 800 is row 5, column 0. The report's leading CR LF moves it from the
  // cursor's row 4 to that row, and it keeps the 1Eh attribute found there.
  h.sim.pc().poke16(kColourSeg, 2 * 5 * 80, 0x1E20);
  h.run_to_program_end([](Runtime& rt, Console&) { rt.fail(Error::kOverflow); });
  EXPECT_EQ(h.sim.row_text(5).substr(0, 25), "Overflow in module KORVEL");
  EXPECT_EQ(h.sim.attribute_at(5, 0), 0x1E);
}

TEST(FatalReport, TheStatusSetBeforeStillCounts) {
  Harness h;
  h.sim.redirect_stdout();
  EXPECT_EQ(h.run_to_program_end([](Runtime& rt, Console&) {
              // 260 comes back as 4, its low byte (260 - 256).
              rt.set_exit_status(260);
              rt.fail(Error::kOverflow);
            }),
            4);
}

TEST(StartUp, OldDosVersions) {
  const struct { uint16_t version; const char* out; } cases[] = {
      {0x0114, ""}, {0x0200, "\r\nRequires DOS 2.10 or later\r\n"}, {0x020A, nullptr}, {kHostedDosVersion, nullptr}};
  for (const auto& c : cases) {
    Harness h;
    h.sim.set_dos_version(c.version);
    bool ran = false;
    auto body = [&](Runtime&, Console&) { ran = true; };
    // A version that prints a refusal, or 0114h, which prints nothing, ends the program before the
    // body. The others run the body and return 0.
    EXPECT_EQ(c.out ? h.run_to_program_end(body) : h.run(body), 0);
    EXPECT_EQ(ran, c.out == nullptr) << c.version;
    if (c.out) {
      EXPECT_EQ(h.sim.console_out_bytes(), c.out);
    }
  }
}

TEST(End, LeavesTheScreenAndCursorWhereTheyWere) {
  Harness h;
  h.sim.pc().set_cursor_shape(0x0D0E);
  h.run([&](Runtime& rt, Console& console) {
    // place_cursor counts from 1, so row 7, column 9 is cell (6, 8). After the four letters the
    // cursor stands at column 12, and the end leaves it there.
    console.place_cursor(7, 9, 0);
    console.print(Text(rt, "kept"));
  });
  EXPECT_EQ(h.sim.pc().cursor_shape(), 0x0D0E);
  EXPECT_EQ(h.sim.pc().cursor().row, 6);
  EXPECT_EQ(h.sim.pc().cursor().column, 12);
  EXPECT_EQ(h.sim.row_text(6).substr(8, 4), "kept");
}

}  // namespace
}  // namespace kt::test
