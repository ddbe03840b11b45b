// The cursor-position answer (CSI row ; column R) among whatever else the
// terminal sends: keys typed ahead, other sequences, mouse reports (X10 form
// too), sequences and reports cut short.
// An answer that follows any of it is read whole, with its numbers, both by
// the decoder and by a question asked through the terminal input.
//
// Input: two bytes each for the row and the column the answer gives, then
// what the terminal sends before it.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/terminal/key_decoder.hpp"
#include "machine/terminal/terminal_input.hpp"

namespace {

using namespace kt;

// The last answer the decoder read from `bytes`, all of them arriving at once.
std::optional<CursorReport> decoded(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.expect_x10_mouse();
  for (char c : bytes) decoder.feed(static_cast<uint8_t>(c), 0);
  std::optional<CursorReport> last;
  while (std::optional<CursorReport> report = decoder.take_cursor_report()) {
    if (report->row <= 0 || report->column <= 0) std::abort();
    last = report;
  }
  return last;
}

// Time for the terminal input that moves only when it waits for bytes that
// are not there: a run never depends on how fast the machine is.
class StillClock final : public InputClock {
 public:
  uint64_t now_ms() override { return now_; }
  bool wait_readable(int fd, int timeout_ms) override {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 0) > 0 && in.revents != 0) return true;
    now_ += timeout_ms < 0 ? KeyDecoder::kLongestLoneEscMs : static_cast<uint64_t>(timeout_ms);
    return false;
  }

 private:
  uint64_t now_ = 0;
};

// The answers a question through the terminal input gets when the terminal
// sends `bytes` and then hangs up; the last one.
std::optional<CursorReport> asked(const std::string& bytes) {
  static const int question_out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  close(fds[1]);
  std::optional<CursorReport> last;
  {
    StillClock clock;
    TerminalInput input(fds[0], question_out, KeyDecoder::kLongestLoneEscMs, clock);
    input.want_mouse(true);
    for (const CursorReport& report : input.ask("\x1b[6n", bytes.size())) last = report;
  }
  close(fds[0]);
  return last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 4096) return 0;
  const int row = 1 + (data[0] | data[1] << 8);
  const int column = 1 + (data[2] | data[3] << 8);
  const std::string before(reinterpret_cast<const char*>(data + 4), size - 4);
  const std::string bytes = before + "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'R';
  for (const std::optional<CursorReport>& got : {decoded(bytes), asked(bytes)})
    if (!got || got->row != row || got->column != column) std::abort();
  return 0;
}
