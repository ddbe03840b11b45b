// The text-screen toolkit at work on a terminal: saves the screen, opens
// windows of every frame style, with titles and each kind of shadow, growing
// from their centres, waits for a key and puts the screen back as it was.
//
// Run it over a screen full of text to see the shadows darken what was there.
#include <cstdint>
#include <vector>

#include "common/console.hpp"
#include "machine/terminal/terminal_machine.hpp"
#include "screen/screen_copy.hpp"
#include "screen/video.hpp"
#include "screen/window.hpp"

namespace {

using kt::Int;

constexpr Int kPage = 0;
constexpr Int kDirect = 1;
constexpr Int kPacedByRetrace = 0;

// One window: its place and look, and two lines written from its second row.
struct Demo {
  Int top, left, bottom, right;
  Int style;
  Int foreground, background, title_foreground;
  Int explode_delay;  // in groups of 25 retraces between steps; negative: no pause
  Int shadow;
  Int direct;
  const char* title;
  const char* lines[2];
};

// Two rows of three; interiors 18 x 5, with room for a shadow on either side.
const Demo kDemos[] = {
    {3, 6, 7, 23, 1, 15, 1, 14, 30, 1, kDirect, "Single", {"Style 1", "Shade shadow (1)"}},
    {3, 32, 7, 49, 2, 0, 3, 4, 30, -1, kDirect, "Double", {"Style 2", "Black shadow (-1)"}},
    {3, 58, 7, 75, 3, 15, 4, 14, 30, -2, kPacedByRetrace, "Mixed", {"Style 3, paced", "Grey shadow (-2)"}},
    {13, 6, 17, 23, 4, 0, 7, 1, -1, -3, kDirect, "Mixed too", {"Style 4, no pause", "Right shadow (-3)"}},
    {13, 32, 17, 49, 5, 14, 2, 15, 60, 0x70, kDirect, "A title longer than fits", {"Style 5", "Shade in 70h"}},
    {13, 58, 17, 75, 0, 0, 6, 1, 30, 0, kDirect, "Blanks", {"Any other style", "No shadow"}},
};
const Demo kPrompt = {21, 22, 23, 58, 2, 15, 5, 15, 0, 0, kDirect, "", {"Press any key to put the screen back", ""}};

void show(kt::Runtime& rt, const Demo& d) {
  kt::Text title(rt, d.title);
  kt::windman(rt, d.top, d.left, d.bottom, d.right, d.style, d.foreground, d.background, d.explode_delay, d.shadow,
              d.title_foreground, title, kPage, d.direct);
  Int attribute = kt::make_attr(d.foreground, d.background);
  for (Int i = 0; i < 2; ++i) {
    kt::vid_put(rt.machine(), kt::Text(rt, d.lines[i]), static_cast<Int>(d.top + 1 + i), static_cast<Int>(d.left + 1),
                attribute, kPage, kDirect);
  }
}

void wait_for_key(kt::Console& console, kt::Machine& machine) {
  while (console.poll_key().empty()) machine.idle(kt::kIdleForever);
}

}  // namespace

int main(int argc, char** argv) {
  kt::TerminalMachine machine(argc, argv);
  std::vector<uint8_t> strings(32000);
  kt::Runtime rt(machine, strings.data(), static_cast<uint16_t>(strings.size()), "WINDEMO");
  kt::Console console(rt);

  std::vector<Int> cells(2000);
  kt::IntArray screen{cells.data(), 1, 2000};
  kt::scr_save(rt, screen, kPage, kDirect);

  for (const Demo& demo : kDemos) show(rt, demo);
  show(rt, kPrompt);
  wait_for_key(console, machine);

  kt::scr_rest(rt, screen, kPage, kDirect);
  rt.end();
}
