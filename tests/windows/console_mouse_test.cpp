// The console's mouse records as the menu's clicks and wheel steps: each
// case a run of records against what each of them did.
#include "machine/windows/console_mouse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kt {
namespace {

using namespace console_mouse;
using Kind = MouseEvent::Kind;
constexpr uint32_t kRightButton = 0x0002;
constexpr uint32_t kMoved = 0x0001, kDoubleClick = 0x0002;  // dwEventFlags

// Builds a record in the field order column, row, buttons, flags; flags 0 is a plain press or
// release, not a move or double click.
ConsoleMouseRecord at(int16_t column, int16_t row, uint32_t buttons, uint32_t flags = 0) {
  return {column, row, buttons, flags};
}
// The turn goes into the high 16 bits of the buttons field. For example, turn -2 becomes
// 0xFFFFFFFE, and shifted it gives 0xFFFE0000, whose high word reads as -2 when taken as signed.
// The position is fixed because wheel actions show no cell.
ConsoleMouseRecord wheel(int turn, uint32_t buttons = 0, uint32_t flags = kWheeled) {
  return {3, 4, static_cast<uint32_t>(turn) << 16 | buttons, flags};
}

// What an action reads as: "left 5,7", "other 5,7", "up 2", "down 1", or "-".
std::string shown(const std::optional<MouseAction>& action) {
  if (!action) return "-";
  // Only the two release kinds use the cell; the wheel kinds show their step count instead.
  const std::string cell = " " + std::to_string(action->column) + "," + std::to_string(action->row);
  switch (action->kind) {
    case Kind::kLeftRelease: return "left" + cell;
    case Kind::kOtherRelease: return "other" + cell;
    case Kind::kWheelUp: return "up " + std::to_string(action->steps);
    case Kind::kWheelDown: return "down " + std::to_string(action->steps);
  }
  // Reached only for a kind outside the four cases, since the switch has no default.
  return "?";
}

TEST(ConsoleMouse, RecordsBecomeClicksAndWheelSteps) {
  const struct {
    const char* what;
    std::vector<ConsoleMouseRecord> records;
    std::vector<std::string> actions;
  } cases[] = {
      {"a left click: the release, where it is let go", {at(5, 7, kLeftButton), at(6, 8, 0)}, {"-", "left 6,8"}},
      {"a right click", {at(5, 7, kRightButton), at(5, 7, 0)}, {"-", "other 5,7"}},
      {"a release whose press came before: nothing", {at(5, 7, 0)}, {"-"}},
      {"dragged, then let go",
       {at(1, 1, kLeftButton), at(2, 1, kLeftButton, kMoved), at(3, 1, 0, kMoved)},
       {"-", "-", "left 3,1"}},
      {"a double click: two releases",
       {at(1, 1, kLeftButton), at(1, 1, 0), at(1, 1, kLeftButton, kDoubleClick), at(1, 1, 0)},
       {"-", "left 1,1", "-", "left 1,1"}},
      {"right let go while left stays down",
       {at(1, 1, kLeftButton | kRightButton), at(1, 1, kLeftButton), at(1, 1, 0)},
       {"-", "other 1,1", "left 1,1"}},
      {"the wheel, a notch at a time and two at once",
       {wheel(kWheelStep), wheel(-kWheelStep), wheel(-2 * kWheelStep)},
       {"up 1", "down 1", "down 2"}},
      {"a fine wheel: parts that add up to a step", {wheel(40), wheel(40), wheel(50), wheel(-10)}, {"-", "-", "up 1", "-"}},
      {"the horizontal wheel: nothing", {wheel(kWheelStep, 0, kHorizontalWheel)}, {"-"}},
      {"the wheel turned with a button down, then the release",
       {at(1, 1, kLeftButton), wheel(kWheelStep, kLeftButton), at(2, 2, 0)},
       {"-", "up 1", "left 2,2"}},
  };
  for (const auto& c : cases) {
    // A fresh mouse for each case, so a held button or a part wheel step from one case cannot
    // change the next. The fine-wheel case shows that parts add up across records.
    ConsoleMouse mouse;
    std::vector<std::string> actions;
    // Every record's result is kept, "-" included, so each expected entry lines up with its
    // record.
    for (const ConsoleMouseRecord& record : c.records) actions.push_back(shown(mouse.action(record)));
    EXPECT_EQ(actions, c.actions) << c.what;
  }
}

TEST(ConsoleMouse, ANewlyWatchedMouseHasNothingDownAndNoPartStep) {
  ConsoleMouse mouse;
  mouse.action(at(1, 1, kLeftButton));
  mouse.action(wheel(100));
  // Without the reset, the held left button would turn the next release into "left 1,1", and the
  // leftover 100 would add to the next 100.
  mouse.reset();
  EXPECT_EQ(shown(mouse.action(at(1, 1, 0))), "-");
  EXPECT_EQ(shown(mouse.action(wheel(100))), "-");
}

}  // namespace
}  // namespace kt
