// The terminal input decoder with the times between bytes taken from the
// input. Whatever came before, once time has settled what was pending the
// decoder is back at rest, and a plain character is read as itself.
//
// Input: the first byte picks the lone-Esc delay (and, with its top bit,
// whether X10 mouse reports may come); then pairs of a gap byte
// (below 128: 0-7 ms, as bytes of one write come; else up to half a second)
// and a byte the terminal sends.
#include <cstdint>
#include <cstdlib>

#include "machine/terminal/key_decoder.hpp"

namespace {

using kt::KeyDecoder;

uint64_t gap_ms(uint8_t byte) { return byte < 128 ? byte % 8 : (byte - 128) * 4u; }

uint64_t lone_esc_ms(uint8_t byte) {
  switch (byte % 3) {
    case 0: return KeyDecoder::kLoneEscMs;
    case 1: return KeyDecoder::kRemoteLoneEscMs;
    default: return byte * 40u;  // an ESCDELAY
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  KeyDecoder decoder(lone_esc_ms(data[0]));
  if (data[0] & 0x80) decoder.expect_x10_mouse();
  uint64_t now = 1000;
  size_t fed = 0;
  for (size_t i = 1; i + 1 < size; i += 2) {
    now += gap_ms(data[i]);
    if (std::optional<uint64_t> due = decoder.deadline(); due && *due < now - gap_ms(data[i])) std::abort();
    decoder.feed(data[i + 1], now);
    ++fed;
    while (decoder.has_key()) decoder.take_key();
    while (decoder.take_cursor_report()) {
    }
    while (decoder.has_mouse_event()) decoder.take_mouse_event();
  }
  // A byte gives at most two keys (an Esc that stood alone and itself, or a
  // character cut short and itself).
  if (decoder.keys_decoded() > 2 * fed + 1) std::abort();

  if (std::optional<uint64_t> due = decoder.deadline()) {
    if (*due < now) std::abort();  // a decision overdue: it was to come with the last byte
    decoder.tick(*due);
    now = *due;
  }
  if (decoder.in_sequence() || decoder.deadline()) std::abort();
  while (decoder.has_key()) decoder.take_key();
  decoder.feed('x', now + decoder.stalled_ms());
  if (!decoder.has_key() || decoder.take_key() != 0x2D78 || decoder.has_key()) std::abort();
  return 0;
}
