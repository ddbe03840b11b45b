#include "screen/screen_copy.hpp"

#include "screen/adapter.hpp"
#include "screen/retrace.hpp"

namespace kt {
namespace {

constexpr int kPageCells = 2000;  // 80 x 25, whatever the mode

// Copies the page's cells one word at a time through `copy_word(segment,
// offset, index)`; with the direct flag 0 each word at the start of a retrace.
template <typename CopyWord>
void copy_page(Machine& machine, Int page, Int direct, CopyWord copy_word) {
  uint16_t crt = crt_port(machine);
  uint16_t segment = kMonoSeg;  // the monochrome adapter has one page
  uint16_t start = 0;
  if (is_colour_port(crt)) {
    segment = kColourSeg;
    start = page_start(page, machine.peek16(kBiosDataSeg, kBiosPageSize));
  }
  uint16_t status = status_port(crt);
  for (int i = 0; i < kPageCells; ++i) {
    uint16_t offset = static_cast<uint16_t>(start + 2 * i);
    auto copy = [&] { copy_word(segment, offset, i); };
    if (direct == 0) {
      at_retrace(machine, status, copy);
    } else {
      copy();
    }
  }
}

Int* first_element(Runtime& rt, IntArray& buffer) {
  if (buffer.data == nullptr) rt.fail(Error::kSubscriptOutOfRange);
  return buffer.data;
}

}  // namespace

void vid_save(Machine& machine, Int* buffer, Int page, Int direct) {
  copy_page(machine, page, direct, [&](uint16_t segment, uint16_t offset, int i) {
    buffer[i] = static_cast<Int>(machine.peek16(segment, offset));
  });
}

void vid_rest(Machine& machine, const Int* buffer, Int page, Int direct) {
  copy_page(machine, page, direct, [&](uint16_t segment, uint16_t offset, int i) {
    machine.poke16(segment, offset, static_cast<uint16_t>(buffer[i]));
  });
}

void scr_save(Runtime& rt, IntArray& buffer, const Int& page, const Int& direct) {
  ModuleScope scope(rt, "SCRSAVE");
  vid_save(rt.machine(), first_element(rt, buffer), page, direct);
}

void scr_rest(Runtime& rt, IntArray& buffer, const Int& page, const Int& direct) {
  ModuleScope scope(rt, "SCRREST");
  vid_rest(rt.machine(), first_element(rt, buffer), page, direct);
}

}  // namespace kt
