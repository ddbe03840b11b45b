#include "menu/korvel.hpp"

#include "common/console.hpp"
#include "common/split_args.hpp"
#include "common/text_ops.hpp"
#include "menu/menu_pick.hpp"
#include "menu/set_exit.hpp"
#include "screen/adapter.hpp"
#include "screen/screen_copy.hpp"

namespace kt {
namespace {

constexpr Int kWordLimit = 10;
constexpr Int kMinWords = 4;  // two numbers and at least two more words
constexpr Int kPage = 0;
constexpr Int kRetraceSynced = 0;
constexpr Int kScreenCells = 2000;
constexpr Int kShowMenuAndPick = 0;  // MENUPICK's display-only switch off

constexpr const char* kUsage[] = {
    "",
    "Korvel v1.0   Pop-up Menu Program",
    "Usage: Korvel  Row, Col, Selection(s)... [/T<title> /R /C]",
    "",
    " Selection(s) - This is a list of menu selections",
    "    separated by spaces that will appear in the menu.",
    " Row - The row of the upper left corner of the menu.",
    " Col - The column of the upper left corner of the menu.",
    " /T<title> - the optional title for the menu",
    " /R - Restore the original screen on exit.",
    " /C - Clear screen before displaying menu.",
};

[[noreturn]] void show_usage(Console& console) {
  Runtime& rt = console.runtime();
  console.clear_screen();
  for (const char* line : kUsage) console.print_line(Text(rt, line));
  console.end();
}

Int word_as_int(Runtime& rt, const Text& word) { return round_to_int(rt, to_number(rt, word)); }

// A monochrome display shows the green scheme's 20h and 02h alike, as
// normal text, so its bar could not be seen there: the grey scheme's 07h and
// 70h show as normal and reverse video.
Int scheme_for_adapter(Machine& machine) { return is_mono_port(crt_port(machine)) ? kGreyScheme : kGreenScheme; }

}  // namespace

void run_korvel(Machine& machine) {
  uint8_t strings[kStringSpaceBytes];
  Runtime rt(machine, strings, sizeof strings, "KORVEL");
  Console console(rt);

  Text words[kWordLimit + 1];
  Int word_count = 0;
  split_args(console, word_count, words, kWordLimit);
  if (word_count < kMinWords) show_usage(console);

  console.place_cursor(1, 1, 0);
  // Word 1 places the menu across, word 2 down, whatever the usage screen calls them.
  const Int column = word_as_int(rt, words[1]);
  const Int base_row = word_as_int(rt, words[2]);

  // Saved before any option is looked at, so a /C clear is undone by /R too.
  Int cells[kScreenCells];
  IntArray screen{cells, 1, kScreenCells};
  scr_save(rt, screen, kPage, kRetraceSynced);

  const Text restore_option(rt, "/R");
  const Text clear_option(rt, "/C");
  const Text title_option(rt, "/T");
  const Text blank(rt, " ");
  Text selections[kWordLimit + 1];
  Int selection_count = 0;
  Text title;
  Int restore = 0;
  for (Int i = 3; i <= word_count; ++i) {
    const Text& word = words[i];
    if (find(rt, word, restore_option) != 0) {
      if (restore == 0) machine.screen_will_be_restored();
      restore = 1;
    } else if (compare(word, clear_option) == 0) {
      console.clear_screen();
    } else if (find(rt, word, title_option) != 0) {
      title = middle(rt, word, 3);
    } else {
      selections[++selection_count] = join(rt, join(rt, blank, word), blank);
    }
  }

  const Int result = menu_pick(console, kShowMenuAndPick, column, base_row, selection_count, selections, title,
                               scheme_for_adapter(machine));
  if (restore == 1) scr_rest(rt, screen, kPage, kRetraceSynced);
  set_exit(rt, result);
  console.end();
}

}  // namespace kt
