#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "delayexec/tamsel.hpp"
#include "tests/unit/harness.hpp"

namespace kt::test {
namespace {

constexpr uint64_t kSecond = 1000;

// Milliseconds since midnight, as the sim's clock counts.
constexpr uint64_t at(int hour, int minute, int second, int hundredths = 0) {
  return ((static_cast<uint64_t>(hour) * 60 + minute) * 60 + second) * kSecond + hundredths * 10;
}

// The clock text the program reads at `ms`: rounded to the nearest second.
std::string clock_at(uint64_t ms) {
  uint64_t seconds = (ms + 500) / kSecond;
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600 % 24),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  return text;
}

// Seconds since midnight of a clock text hh:mm:ss.
uint64_t seconds_of(const std::string& clock) {
  return std::stoul(clock.substr(0, 2)) * 3600 + std::stoul(clock.substr(3, 2)) * 60 + std::stoul(clock.substr(6, 2));
}

std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

const std::string kStandby = "          Standby...";
const std::string kBanner =
    "Tamsel v1.0   Delayed Execution Program\r\n"
    "Runs a command at a given time of day.\r\n";
const std::string kComplete = "Tamsel V1.0  Execution Complete.";

// One run of tamsel on the sim: its command tail and the clock at its start.
struct Tamsel {
  Harness h;
  std::string row1_at_run, row2_at_run;  // the screen as the command starts

  Tamsel(const std::string& tail, uint64_t start_ms) {
    h.sim.set_tail(tail);
    h.sim.set_time(static_cast<int>(start_ms / 3600000), static_cast<int>(start_ms / 60000 % 60),
                   static_cast<int>(start_ms / 1000 % 60), static_cast<int>(start_ms % 1000 / 10));
    h.sim.on_run([this](SimMachine& m) {
      row1_at_run = trimmed(m.row_text(0));
      row2_at_run = trimmed(m.row_text(1));
    });
  }

  int run() { return h.sim.run([](Machine& m) { run_tamsel(m); }); }

  // Runs the program up to `moment` and stops it there, to look at the screen.
  void run_until(uint64_t moment) {
    h.sim.set_time_limit_ms(moment);
    EXPECT_THROW(run(), SimHang) << "ended before " << clock_at(moment);
  }
  std::string row(int row) const { return trimmed(h.sim.row_text(row - 1)); }

  uint64_t run_ms() const { return h.sim.runs().empty() ? 0 : h.sim.runs().front().at_ms; }
};

TEST(Tamsel, FewerThanTwoWordsShowTheUsageScreen) {
  for (const char* tail : {"", "   ", "15:10"}) {
    Tamsel t(tail, at(9, 5, 3));
    t.h.sim.redirect_stdout();
    EXPECT_EQ(t.run(), 0);
    EXPECT_EQ(t.h.sim.stdout_bytes(), kBanner +
                                          "Current Time: 09:05:03\r\n"
                                          "\r\n"
                                          "Usage: TAMSEL hh:mm Filename[.Ext]\r\n"
                                          "\r\n"
                                          " Where hh:mm are hours and minutes 24 hour format.\r\n"
                                          " Example 3:15 pm would be entered as 15:15.\r\n"
                                          "\r\n"
                                          "FileName[.Ext] is the file to execute at the specified time.\r\n"
                                          "Only executable type files are allowed (.BAT, .EXE, and .COM).\r\n")
        << "tail '" << tail << "'";
    EXPECT_TRUE(t.h.sim.runs().empty());
  }
}

TEST(Tamsel, AnInvalidTimeLeavesTheScreenAndEndsAfterTheErrorLine) {
  Tamsel t("24:00 RUN.BAT", at(9, 5, 3));
  t.h.sim.pc().set_cursor({5, 0});
  t.h.sim.pc().poke16(kColourSeg, 2 * 20 * 80, 0x0741);  // an 'A' on row 21, left from before
  EXPECT_EQ(t.run(), 0);
  EXPECT_EQ(t.row(6), "Tamsel v1.0   Delayed Execution Program");
  EXPECT_EQ(t.row(7), "Runs a command at a given time of day.");
  EXPECT_EQ(t.row(8), "Current Time: 09:05:03");
  EXPECT_EQ(t.row(9), " -Error- Invalid Time Format");
  EXPECT_EQ(t.row(21), "A");
  EXPECT_TRUE(t.h.sim.runs().empty());
}

// Which time words are taken, and the time of day they stand for: each one
// run from just after midnight, so every accepted word has a wait to finish.
TEST(Tamsel, TimeWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"00:00", "00:00"}, {"23:59", "23:59"}, {"15:10", "15:10"},
      {"15.10", "15:10"},     // the character between the fields is never looked at
      {"12345", "12:45"},     // not even when it is a digit
      {"15:10PM", "15:10"},   // nor what follows the minute
      {"3:15", "03:15"},      // a one-digit hour
      {"9.45", "09:45"},
      {"3:155", "03:15"},
      {"15:5", "15:05"},      // a one-digit minute that ends the word
      {"3:5", "03:05"},
      {"0:0", "00:00"},
      {"24:00", ""}, {"23:60", ""}, {"99:99", ""}, {"3:75", ""}, {"9:60", ""},
      {"-1:00", ""}, {"+1:00", ""}, {"15:-5", ""}, {"1:-5", ""}, {"-0:00", ""},
      {"AB:CD", ""}, {"1A:00", ""}, {"1E:00", ""}, {"15:1A", ""}, {"15:A1", ""}, {"&H1:00", ""},
      {"15:5X", ""}, {"15:1%", ""},
      {"1234", ""},           // 12:04 or a mistyped 12:34: refused
      {"15", ""}, {"15:", ""}, {"3", ""}, {"3:", ""}, {":15", ""}, {"A", ""},
  };
  for (const auto& [word, expected] : cases) {
    Tamsel t(word + " RUN.BAT", at(0, 0, 30));
    t.h.sim.redirect_stdout();
    EXPECT_EQ(t.run(), 0) << word;
    const std::string& out = t.h.sim.stdout_bytes();
    if (expected.empty()) {
      EXPECT_EQ(out, kBanner + "Current Time: 00:00:30\r\n -Error- Invalid Time Format\r\n") << word;
      EXPECT_TRUE(t.h.sim.runs().empty()) << word;
    } else {
      ASSERT_EQ(t.h.sim.runs().size(), 1u) << word;
      EXPECT_EQ(clock_at(t.run_ms()).substr(0, 5), expected) << word;
      EXPECT_TRUE(out.ends_with(kComplete + "\r\n")) << word;
    }
  }
}

TEST(Tamsel, WhenTheCommandRuns) {
  struct Case {
    uint64_t start;
    const char* target;
    uint64_t earliest, latest;  // when the command starts (the program sees hundredths)
    const char* row2;           // row 2 as it starts: the hour phase's last clock, if any
  };
  const Case cases[] = {
      // The target hour, minute before the target minute: the target time.
      {at(15, 5, 0), "15:10", at(15, 9, 59, 50), at(15, 9, 59, 50), ""},
      // The target hour, minute at or past the target minute: at once.
      {at(15, 10, 0), "15:10", at(15, 10, 0), at(15, 10, 0), ""},
      {at(15, 20, 0), "15:10", at(15, 20, 0), at(15, 20, 0), ""},
      // An hour after the target hour: the target minute of this hour, or at once.
      {at(16, 5, 0), "15:10", at(16, 9, 59, 50), at(16, 9, 59, 50), ""},
      {at(16, 20, 0), "15:10", at(16, 20, 0), at(16, 20, 0), ""},
      // Never the next day.
      {at(23, 50, 0), "00:10", at(23, 50, 0), at(23, 50, 0), ""},
      {at(23, 59, 0), "23:59", at(23, 59, 0), at(23, 59, 0), ""},
      {at(0, 0, 0), "00:00", at(0, 0, 0), at(0, 0, 0), ""},
      // An hour before the target hour: the hour phase, then the target time...
      {at(14, 50, 0), "15:10", at(15, 9, 59, 50), at(15, 9, 59, 51), "15:00:0"},
      {at(22, 30, 0), "23:59", at(23, 58, 59, 50), at(23, 58, 59, 51), "23:00:0"},
      // ...or, for minute 00, as soon as the hour phase has ended: one pause into the hour.
      {at(14, 50, 0), "15:00", at(15, 0, 9, 50), at(15, 0, 19, 60), "15:00:0"},
  };
  for (const Case& c : cases) {
    Tamsel t(std::string(c.target) + " RUN.BAT", c.start);
    std::string name = clock_at(c.start) + " to " + c.target;
    EXPECT_EQ(t.run(), 0) << name;
    ASSERT_EQ(t.h.sim.runs().size(), 1u) << name;
    EXPECT_GE(t.run_ms(), c.earliest) << name;
    EXPECT_LE(t.run_ms(), c.latest) << name;
    EXPECT_EQ(t.row1_at_run, clock_at(t.run_ms()) + "  Standby...") << name;
    EXPECT_EQ(t.row2_at_run.substr(0, 7), c.row2) << name;
    EXPECT_EQ(t.row(2), kComplete) << name;
  }
}

// 14:50 to 15:10: the clock on row 2 every 10 seconds until shortly after
// 15:00, then on row 1 every second until 15:10:00.
TEST(Tamsel, TheScreenWhileWaiting) {
  for (uint64_t moment = at(14, 50, 0); moment < at(15, 0, 10); moment += 7 * kSecond) {
    Tamsel t("15:10 RUN.BAT", at(14, 50, 0));
    t.run_until(moment);
    EXPECT_EQ(t.row(1), kStandby) << clock_at(moment);
    uint64_t shown = seconds_of(t.row(2)) * kSecond;
    EXPECT_LE(shown, moment + 500) << clock_at(moment);
    EXPECT_GT(shown + 11 * kSecond, moment) << clock_at(moment) << " shows " << t.row(2);
  }
  for (uint64_t moment = at(15, 0, 12); moment < at(15, 9, 59); moment += 7 * kSecond + 200) {
    Tamsel t("15:10 RUN.BAT", at(14, 50, 0));
    t.run_until(moment);
    EXPECT_EQ(t.row(1), clock_at(moment) + "  Standby...");
    EXPECT_EQ(t.row(2).substr(0, 7), "15:00:0") << clock_at(moment);
  }
}

// Every second's clock text once in a redirected output, none skipped, none
// repeated, whether the machine sleeps until the text changes or polls again
// and again (every 10 ms here; the dos machine, thousands of times a second).
TEST(Tamsel, TheMinutePhaseWritesEachSecondOnce) {
  for (uint32_t idle_limit : {kIdleForever, 10u}) {
    Tamsel t("15:10 RUN.BAT", at(16, 5, 0, 20));
    t.h.sim.redirect_stdout();
    t.h.sim.set_idle_limit_ms(idle_limit);
    EXPECT_EQ(t.run(), 0);
    std::string expected = kBanner + "Current Time: 16:05:00\r\n" + kStandby + "\r\n";
    for (uint64_t second = at(16, 5, 0); second <= at(16, 10, 0); second += kSecond) {
      expected += clock_at(second) + "\r\n";
    }
    EXPECT_EQ(t.h.sim.stdout_bytes(), expected + kComplete + "\r\n") << idle_limit;
    EXPECT_EQ(t.run_ms(), at(16, 9, 59, 50)) << idle_limit;
  }
}

TEST(Tamsel, AKeyEndsAPauseAndStaysForTheCommand) {
  const uint64_t start = at(14, 50, 0);
  auto with_keys = [&] {
    auto t = std::make_unique<Tamsel>("15:10 RUN.BAT", start);
    t->h.sim.add_key(start + 3 * kSecond, sim_keys::kA);
    t->h.sim.add_key(start + 5 * kSecond, sim_keys::kSpace);
    return t;
  };
  const std::pair<uint64_t, std::string> shown[] = {
      {start + 2 * kSecond, "14:50:00"},  {start + 4 * kSecond, "14:50:03"},
      {start + 6 * kSecond, "14:50:05"},  {start + 14900, "14:50:05"},
      {start + 15100, "14:50:15"},  // a full pause again after the keys
  };
  for (const auto& [moment, row2] : shown) {
    auto t = with_keys();
    t->run_until(moment);
    EXPECT_EQ(t->row(2), row2) << clock_at(moment);
  }
  auto t = with_keys();
  std::vector<uint16_t> waiting;
  t->h.sim.on_run([&](SimMachine& m) {
    while (m.key_ready()) waiting.push_back(m.take_key());
  });
  EXPECT_EQ(t->run(), 0);
  EXPECT_EQ(waiting, (std::vector<uint16_t>{sim_keys::kA, sim_keys::kSpace}));
  EXPECT_NEAR(t->run_ms(), at(15, 9, 59, 50), 10);
}

TEST(Tamsel, TheCommandGoesOnceToTheInterpreter) {
  const std::pair<const char*, std::string> interpreters[] = {
      {nullptr, "\\COMMAND.COM"},
      {"COMSPEC=C:\\DOS\\COMMAND.COM", "C:\\DOS\\COMMAND.COM"},
  };
  for (const auto& [env, program] : interpreters) {
    Tamsel t("15:10\trun.bat  extra words 4 5 6 7 8 9 10 11 12", at(15, 20, 0));
    if (env) t.h.sim.set_env(env);
    t.h.sim.pc().poke16(kColourSeg, 2 * 20 * 80, 0x0741);  // cleared with the standby screen
    EXPECT_EQ(t.run(), 0);
    ASSERT_EQ(t.h.sim.runs().size(), 1u);
    EXPECT_EQ(t.h.sim.runs()[0].program, program);
    EXPECT_EQ(t.h.sim.runs()[0].tail, "/C RUN.BAT");
    EXPECT_EQ(t.row1_at_run, "15:20:00  Standby...");
    EXPECT_EQ(t.row(21), "");
  }
}

TEST(Tamsel, AnInterpreterThatCannotStartEndsWithTheReport) {
  const std::pair<int, std::string> failures[] = {
      {kDosNotEnoughMemory, "Out of memory in module TAMSEL   at address "},
      {kDosFileNotFound, "Illegal function call in module TAMSEL   at address "},
  };
  for (const auto& [dos_error, report] : failures) {
    Tamsel t("15:10 RUN.BAT", at(15, 20, 0));
    t.h.sim.redirect_stdout();
    t.h.sim.set_run_result(dos_error);
    EXPECT_EQ(t.run(), 0);
    EXPECT_EQ(t.h.sim.runs().size(), 1u);
    const std::string& out = t.h.sim.stdout_bytes();
    EXPECT_NE(out.find("\r\n" + report), std::string::npos) << out;
    EXPECT_EQ(out.find(kComplete), std::string::npos);
  }
}

// MS-DOS hands on at most 126 bytes of command tail: with them tamsel goes
// every way (usage, error line, both waits, the launch) in the string space
// the dos machine gives it.
TEST(Tamsel, TheLongestDosTailFitsTheDosStringSpace) {
  const std::string tails[] = {
      std::string(125, 'A'),
      "3:5 " + std::string(121, 'B'),
      "99:00 " + std::string(119, 'C'),
      "13:00 " + std::string(119, 'D'),
      "12:31 " + std::string(60, 'E') + " " + std::string(58, 'F'),
      "A B C D E F G H I J K L M N O P Q R S T U V W X Y Z A B C D E F G H I J K L M N O P Q R S T U V W X Y Z A B C "
      "D E F G H I J K",
  };
  for (const std::string& tail : tails) {
    ASSERT_EQ(tail.size() + 1, 126u) << tail;  // DOS keeps the blank after the program's name
    SimMachine sim;
    sim.redirect_stdout();
    sim.set_tail(" " + tail);
    sim.set_time(12, 30, 0);
    std::vector<uint8_t> strings(kTamselStringBytes);
    EXPECT_EQ(sim.run([&](Machine& m) { run_tamsel(m, strings.data(), kTamselStringBytes); }), 0);
    EXPECT_EQ(sim.console_out_bytes(), "") << tail;  // no fatal error report
    EXPECT_NE(sim.stdout_bytes().find("Tamsel"), std::string::npos);
  }
}

}  // namespace
}  // namespace kt::test
