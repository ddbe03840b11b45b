// The hold's transitions on a real pseudo-terminal: the modes the terminal
// is left in, what is written to it, and the state, for the ways a shell,
// another job, a second copy in a pipeline and a hang-up share the terminal.
#include "machine/terminal/terminal_hold.hpp"

#include <termios.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/unit/pty.hpp"
#include "tests/unit/pty_session.hpp"
#include "tests/unit/scripted_clock.hpp"

namespace kt::test {
namespace {

constexpr uint16_t kMenuCell = 0x204D;  // 'M', black on green

termios modes_of(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  return modes;
}

// The fields a program changes, as stty shows them.
std::string shown(const termios& m) {
  return std::to_string(m.c_iflag) + "/" + std::to_string(m.c_oflag) + "/" + std::to_string(m.c_lflag) + "/" +
         std::to_string(m.c_cc[VMIN]) + "," + std::to_string(m.c_cc[VTIME]) + "," + std::to_string(m.c_cc[VERASE]) +
         "," + std::to_string(m.c_cc[VKILL]);
}

bool raw_input(const termios& m) { return !(m.c_lflag & (ICANON | ECHO)); }
bool output_processing(const termios& m) { return m.c_oflag & OPOST; }
bool signal_keys(const termios& m) { return m.c_lflag & ISIG; }

// One program's hold on the terminal `fd` of `pty`, on the test's time.
struct Program {
  Program(const Pty& pty, int fd) : clock(pty), input(fd, fd, KeyDecoder::kLoneEscMs, clock) {
    tty.use(fd, fd, fd);
    presenter.set_capabilities(TerminalCaps{});
    presenter.start(TerminalSize{});
  }

  // The program puts a cell of its menu on page 0 and shows it.
  void draw_menu() {
    pc.poke16(kColourSeg, 2 * (4 * 80 + 10), kMenuCell);
    if (presenter.draws_something()) hold.need_drawing();
    hold.show(presenter.frame());
  }

  EmulatedPc pc;
  Presenter presenter{pc};
  BackgroundLines lines{pc};
  Tty tty;
  ScriptedClock clock;
  TerminalInput input;
  TerminalHold hold{tty, input, presenter, lines};
};

// Not ours until needed; for keys alone, raw input with output processing
// left on and nothing written (once: `tamsel ... | tee log` staircased);
// for drawing, raw; given back as found.
TEST(TerminalHold, TakesOnlyWhatTheProgramNeedsAndGivesBackWhatItFound) {
  Pty pty(true);
  const std::string before = shown(modes_of(pty.slave()));
  Program p(pty, pty.slave());
  p.hold.settle();
  EXPECT_EQ(p.hold.state(), Hold::kNotOurs);
  EXPECT_EQ(shown(modes_of(pty.slave())), before);

  p.hold.need_keys(KeyUse::kPresses);
  EXPECT_EQ(p.hold.state(), Hold::kPlainLines);
  termios now = modes_of(pty.slave());
  EXPECT_TRUE(raw_input(now) && output_processing(now) && signal_keys(now));
  p.hold.need_keys(KeyUse::kRead);
  EXPECT_FALSE(signal_keys(modes_of(pty.slave()))) << "a reader of keys gets Ctrl-C as a key, in its turn";
  EXPECT_EQ(pty.written_now(), "") << "no output mode changed, no cursor moved";

  p.hold.need_drawing();
  EXPECT_EQ(p.hold.state(), Hold::kDrawing);
  EXPECT_FALSE(output_processing(modes_of(pty.slave())));

  p.hold.give_back();
  EXPECT_EQ(p.hold.state(), Hold::kNotOurs);
  EXPECT_EQ(shown(modes_of(pty.slave())), before);
}

// Two copies in one pipeline (once: `korvel ... | korvel ...` left the
// terminal raw): the second borrows the first one's modes and gives nothing
// back; when the first gives them back before it, it takes the terminal
// again from the modes found then. Either order ends as the terminal was.
TEST(TerminalHold, ASecondCopyBorrowsTheModesAndTheTerminalEndsAsItWas) {
  for (bool first_ends_first : {false, true}) {
    SCOPED_TRACE(first_ends_first ? "the first copy ends first" : "the second copy ends first");
    Pty pty(true);
    const std::string before = shown(modes_of(pty.slave()));
    Program first(pty, pty.slave());
    Program second(pty, pty.slave());
    first.hold.need_keys(KeyUse::kRead);
    second.hold.need_drawing();
    EXPECT_TRUE(second.tty.borrowed());
    EXPECT_EQ(second.hold.state(), Hold::kDrawing);
    Program& ends_first = first_ends_first ? first : second;
    Program& ends_last = first_ends_first ? second : first;
    ends_first.hold.give_back();
    ends_last.hold.settle();  // as the program's wait looks from time to time
    EXPECT_TRUE(raw_input(modes_of(pty.slave()))) << "the copy still running has the terminal raw";
    ends_last.hold.give_back();
    EXPECT_EQ(shown(modes_of(pty.slave())), before);
  }
}

// A stop the program handles itself: the modes go back to the shell; the
// program, continued, takes the terminal again and paints all it shows.
TEST(TerminalHold, AStopGivesTheModesBackAndTheContinuedProgramRepaints) {
  Pty pty(true);
  const std::string before = shown(modes_of(pty.slave()));
  Program p(pty, pty.slave());
  p.draw_menu();
  pty.written_now();
  p.hold.step_aside_for_stop();
  EXPECT_EQ(p.hold.state(), Hold::kStopped);
  EXPECT_EQ(shown(modes_of(pty.slave())), before);
  pty.written_now();
  p.hold.resume();
  EXPECT_EQ(p.hold.state(), Hold::kDrawing);
  EXPECT_TRUE(raw_input(modes_of(pty.slave())));
  EXPECT_NE(pty.written_now().find('M'), std::string::npos) << "the menu painted again";
}

// SIGSTOP from outside, then fg (once: korvel stayed in line mode with
// echo): the shell set its own modes meanwhile; SIGCONT finds them and the
// program takes the terminal again. A SIGCONT that finds its own modes does
// nothing.
TEST(TerminalHold, ContinuedAfterAStopItDidNotSeeTakesTheTerminalAgain) {
  Pty pty(true);
  const termios cooked = modes_of(pty.slave());
  Program p(pty, pty.slave());
  p.draw_menu();
  pty.written_now();
  p.hold.resume();
  EXPECT_EQ(pty.written_now(), "") << "nothing changed, nothing repainted";
  tcsetattr(pty.slave(), TCSANOW, &cooked);  // the shell, while the program was stopped
  p.hold.resume();
  EXPECT_EQ(p.hold.state(), Hold::kDrawing);
  EXPECT_TRUE(raw_input(modes_of(pty.slave())));
  EXPECT_NE(pty.written_now().find('M'), std::string::npos) << "the menu painted again";
  p.hold.give_back();
  EXPECT_EQ(shown(modes_of(pty.slave())), shown(cooked));
}

// The terminal hangs up without a SIGHUP for this program (a disowned job,
// its window closed): the terminal is lost, nothing is set or written there
// again, and the program goes on (once: tamsel sent itself SIGHUP).
TEST(TerminalHold, AHangUpLosesTheTerminalAndTheProgramGoesOn) {
  Pty pty(true);
  Program p(pty, pty.slave());
  p.hold.need_keys(KeyUse::kPresses);
  ASSERT_EQ(p.hold.state(), Hold::kPlainLines);
  pty.hang_up();
  p.hold.settle();
  EXPECT_TRUE(p.hold.gone());
  EXPECT_EQ(p.hold.state(), Hold::kNotOurs);
  EXPECT_EQ(p.tty.reply_fd(), -1);
  p.hold.need_drawing();
  EXPECT_EQ(p.hold.state(), Hold::kNotOurs) << "never taken again";
}

// Another job in front (started with &, or after bg): the program touches
// neither the modes nor the screen; brought to the front, it takes the
// terminal and paints all it shows (once: tamsel's clock stepped across
// the screen after fg).
TEST(TerminalHold, InTheBackgroundNothingIsTouchedAndInFrontAllIsPainted) {
  Pty pty(true);
  in_session(pty, [&pty](Session& session, int terminal) {
    const std::string before = shown(modes_of(terminal));
    Program p(pty, terminal);
    session.other_job_in_front(terminal);
    p.hold.need_keys(KeyUse::kRead);
    p.draw_menu();
    session.expect(p.hold.state() == Hold::kBackground, "in the background");
    session.expect(shown(modes_of(terminal)) == before, "the modes untouched in the background");
    session.expect(pty.written_now().empty(), "nothing written in the background");
    session.back_in_front(terminal);
    p.hold.settle();
    session.expect(p.hold.state() == Hold::kDrawing, "taken for drawing in front");
    session.expect(raw_input(modes_of(terminal)), "raw in front");
    session.expect(pty.written_now().find('M') != std::string::npos, "the menu painted in front");
  });
}

// korvel /R started with &, then fg (once: the menu went to the main
// screen): taking the terminal for drawing checks the alternate screen then.
TEST(TerminalHold, TakenForDrawingLaterStillChecksTheAlternateScreen) {
  Pty pty(true);
  in_session(pty, [&pty](Session& session, int terminal) {
    Program p(pty, terminal);
    session.other_job_in_front(terminal);
    p.hold.need_restore();
    p.draw_menu();
    session.expect(pty.written_now().empty(), "no question from the background");
    session.back_in_front(terminal);
    p.clock.at(1, "\x1b[1;1R\x1b[1;1R");  // a terminal that switches screens
    p.hold.settle();
    const std::string written = pty.written_now() + p.presenter.frame();
    const size_t question = written.find("\x1b[6n");
    const size_t alternate = written.find("\x1b[?1049h", written.rfind("\x1b[6n") + 1);
    session.expect(question != std::string::npos, "the alternate screen checked when taken");
    session.expect(alternate != std::string::npos, "the menu drawn on the alternate screen");
  });
}

// The mouse is reported only while the program draws and wants it: every
// hand-back switches reporting off first (the end, a command, a stop, an
// interruption), and taking the terminal again after a
// stop switches it on again.
TEST(TerminalHold, MouseReportingOnlyWhileTheMenuTakesClicks) {
  static constexpr std::string_view kOn = "\x1b[?1000h\x1b[?1006h";
  static constexpr std::string_view kOff = "\x1b[?1006l\x1b[?1000l";
  auto on = [](const std::string& written) { return written.find(kOn) != std::string::npos; };
  auto off = [](const std::string& written) { return written.rfind(kOff, 0) == 0; };
  const std::pair<const char*, void (*)(TerminalHold&)> hand_backs[] = {
      {"the end", [](TerminalHold& hold) { hold.give_back(); }},
      {"a command", [](TerminalHold& hold) { hold.hand_to_command(); }},
      {"a stop", [](TerminalHold& hold) { hold.step_aside_for_stop(); }},
      {"an interruption", [](TerminalHold& hold) { hold.give_back_interrupted(); }},
      {"the menu's end", [](TerminalHold& hold) { hold.need_mouse(false); }},
  };
  for (const auto& [name, hand_back] : hand_backs) {
    SCOPED_TRACE(name);
    Pty pty(true);
    Program p(pty, pty.slave());
    p.hold.need_keys(KeyUse::kRead);
    p.hold.need_mouse(true);
    EXPECT_FALSE(on(pty.written_now())) << "nothing drawn yet";
    p.draw_menu();
    EXPECT_TRUE(on(pty.written_now()));
    EXPECT_TRUE(p.hold.mouse_reported());
    hand_back(p.hold);
    EXPECT_TRUE(off(pty.written_now())) << "switched off before anything else";
    EXPECT_FALSE(p.hold.mouse_reported());
  }
  Pty pty(true);
  Program p(pty, pty.slave());
  p.hold.need_keys(KeyUse::kRead);
  p.hold.need_mouse(true);
  p.draw_menu();
  p.hold.step_aside_for_stop();
  pty.written_now();
  p.hold.resume();
  EXPECT_TRUE(on(pty.written_now())) << "on again after fg";
}

// Keys that do not come from the terminal drawn on (a file, another
// terminal): a click there would never reach the program, so none is asked for.
TEST(TerminalHold, NoMouseWhereTheKeysComeFromElsewhere) {
  Pty pty(true);
  Pty other(true);
  Program p(pty, pty.slave());
  p.tty.use(other.slave(), pty.slave(), pty.slave());
  p.hold.need_keys(KeyUse::kRead);
  p.hold.need_mouse(true);
  p.draw_menu();
  EXPECT_EQ(pty.written_now().find("\x1b[?1000h"), std::string::npos);
  EXPECT_FALSE(p.hold.mouse_reported());
}

// The background's lines: what printing adds comes out once; a line printed
// again in place (a clock) does not; after a command, lines come out anew.
TEST(BackgroundLines, EachLineOnceAndALineRewrittenInPlaceOnlyOnce) {
  EmulatedPc pc;
  BackgroundLines lines(pc);
  auto print_line = [&](int row, const char* text) {
    const CursorPos from = pc.cursor();
    for (int i = 0; text[i]; ++i) pc.poke16(kColourSeg, static_cast<uint16_t>(2 * (row * 80 + i)), 0x0700 | text[i]);
    pc.set_cursor({static_cast<uint8_t>(row), 0});
    lines.cursor_moved(from);
    const CursorPos at = pc.cursor();
    pc.set_cursor({static_cast<uint8_t>(row + 1), 0});
    lines.cursor_moved(at);
  };
  print_line(0, "banner");
  print_line(1, "Current Time: 10:00:00");
  pc.scroll_up(0, 0, 24, 79, 0, 0x07);
  lines.scrolled(0, 24, 0, pc.cursor());
  print_line(0, "Standby...");
  for (const char* clock : {"10:00:01", "10:00:02", "10:00:03"}) print_line(1, clock);
  EXPECT_EQ(lines.take(), "banner\r\nCurrent Time: 10:00:00\r\nStandby...\r\n10:00:01\r\n");
  lines.none_shown();  // a command ran
  print_line(2, "Complete.");
  EXPECT_EQ(lines.take(), "Complete.\r\n");
  lines.all_shown();  // drawn before the program went to the background
  print_line(3, "drawn");
  EXPECT_EQ(lines.take(), "");
  // A line printed on the last row of the scroll comes out as it scrolls away.
  lines.none_shown();
  pc.set_cursor({23, 0});
  for (int i = 0; i < 4; ++i) pc.poke16(kColourSeg, static_cast<uint16_t>(2 * (23 * 80 + i)), 0x0700 | "last"[i]);
  pc.scroll_up(0, 0, 23, 79, 1, 0x07);
  lines.scrolled(0, 23, 1, pc.cursor());
  EXPECT_EQ(lines.take(), "last\r\n");
}

}  // namespace
}  // namespace kt::test
