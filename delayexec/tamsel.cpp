/*
 * Shows a banner and splits the command tail into words, printing the usage text when fewer than
 * two words are given. The first word is read as the time, and a bad form ends with an error line.
 * It then clears the screen, waits first for the hour and then for the minute, runs the second
 * word as a command and prints a completion line.
 */
#include "delayexec/tamsel.hpp"

#include "common/split_args.hpp"
#include "common/text_ops.hpp"
#include "delayexec/clock_wait.hpp"
#include "delayexec/time_word.hpp"

namespace kt {
namespace {

constexpr Int kWordLimit = 10;

constexpr const char* kUsage[] = {
    "",
    "Usage: TAMSEL hh:mm Filename[.Ext]",
    "",
    " Where hh:mm are hours and minutes 24 hour format.",
    " Example 3:15 pm would be entered as 15:15.",
    "",
    "FileName[.Ext] is the file to execute at the specified time.",
    "Only executable type files are allowed (.BAT, .EXE, and .COM).",
};

void say(Console& console, const char* line) { console.print_line(Text(console.runtime(), line)); }

void print_banner(Console& console) {
  say(console, "Tamsel v1.0   Delayed Execution Program");
  say(console, "Runs a command at a given time of day.");
  console.print(Text(console.runtime(), "Current Time: "));
  console.print_line(console.clock_text());
}

}  // namespace

void run_tamsel(Machine& machine) {
  // The string space lives on the stack for the whole run, since the run never returns.
  uint8_t strings[kStringSpaceBytes];
  run_tamsel(machine, strings, sizeof strings);
}

void run_tamsel(Machine& machine, uint8_t* strings, uint16_t size) {
  Runtime rt(machine, strings, size, "TAMSEL");
  Console console(rt);

  print_banner(console);

  Int word_count = 0;
  // One more slot than the limit is needed because split_args fills words from index 1.
  Text words[kWordLimit + 1];
  split_args(console, word_count, words, kWordLimit);
  if (word_count < 2) {
    for (const char* line : kUsage) say(console, line);
    console.end();
  }

  Text hour, minute;
  if (!read_time_word(rt, words[1], hour, minute)) {
    say(console, " -Error- Invalid Time Format");
    console.end();
  }
  // Only the second word becomes the command; later words are split but not used.
  Text command = words[2];

  console.clear_screen();
  say(console, "          Standby...");
  // The minute wait ignores the hour, so it must follow the hour wait to fire at the right time.
  wait_for_hour(console, hour);
  wait_for_minute(console, minute);

  console.run_command(command);
  say(console, "Tamsel V1.0  Execution Complete.");
  console.end();
}

}  // namespace kt
