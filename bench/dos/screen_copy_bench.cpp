// SCRBENCH: the time of a full-screen save and restore on the dos machine,
// against 2000 retrace waits. Prints to standard output, one line each,
//   <what> <BIOS ticks> <repetitions>
// for: a save and a restore with the direct flag 0 (one cell per retrace),
// the same with the direct flag 1 (block copies), and 2000 retrace waits in
// a group. Every measurement starts at a tick.
#include "machine/dos/dos_machine.hpp"
#include "screen/screen_copy.hpp"
#include "tests/dos/programs/dos_helper.hpp"

namespace {

using namespace kt;

constexpr int kCells = 2000;
constexpr uint32_t kRetraceWaits = 2000;
constexpr int kSyncedRepetitions = 10;
constexpr int kDirectRepetitions = 200;
constexpr int kRetraceRepetitions = 25;
constexpr Int kPage = 0;
constexpr Int kRetraceSynced = 0;
constexpr Int kDirect = 1;

Int cells[kCells];

void print(DosMachine& machine, const char* text) {
  int length = 0;
  while (text[length]) ++length;
  machine.write_stdout(reinterpret_cast<const uint8_t*>(text), length);
}

void print_number(DosMachine& machine, uint32_t value) {
  char digits[12];
  dos::to_decimal(value, digits);
  print(machine, digits);
}

// Runs `step` `repetitions` times from the start of a tick and prints the ticks it took.
template <typename Step>
void measure(DosMachine& machine, const char* what, int repetitions, Step step) {
  uint32_t start = machine.ticks();
  while (machine.ticks() == start) {
  }
  start = machine.ticks();
  for (int i = 0; i < repetitions; ++i) step();
  print(machine, what);
  print(machine, " ");
  print_number(machine, machine.ticks() - start);
  print(machine, " ");
  print_number(machine, static_cast<uint32_t>(repetitions));
  print(machine, "\r\n");
}

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  DosMachine machine;
  measure(machine, "save_restore_synced", kSyncedRepetitions, [&] {
    vid_save(machine, cells, kPage, kRetraceSynced);
    vid_rest(machine, cells, kPage, kRetraceSynced);
  });
  measure(machine, "save_restore_direct", kDirectRepetitions, [&] {
    vid_save(machine, cells, kPage, kDirect);
    vid_rest(machine, cells, kPage, kDirect);
  });
  measure(machine, "retrace_waits_2000", kRetraceRepetitions, [&] { machine.wait_retraces(kRetraceWaits); });
  machine.exit(0);
}
