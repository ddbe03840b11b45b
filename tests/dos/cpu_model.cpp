// cpu_model: the start of a .COM program on an emulated 8086, 80286 or 80386
// in real mode, to see what each does with it. libx86emu runs the code; what
// PUSHF shows of the FLAGS register is made that of the processor named:
// bits 12 to 15 always set on an 8086 and 8088, always clear on a 286 in
// real mode, on a 386 bits 12 to 14 as last written (bit 15 clear). The run
// stops at an interrupt other than a DOS print (INT 21h AH=09h, whose text
// is kept), at the address given as the first of the 386 code, or at the
// first instruction an 8086 lacks.
//
//   cpu_model PROGRAM.COM FIRST_386_ADDRESS 8086|286|386
//
// Prints what the program printed, then how the run stopped, joined by "|":
//   "<printed>|INT 20h", "<printed>|386 code at 0173", "<printed>|... at XXXX"
#include <x86emu.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/dos/read_file.hpp"

namespace {

constexpr unsigned kSegment = 0x1000;  // where the program's PSP starts
constexpr unsigned kEntry = 0x100;
constexpr unsigned kMaxInstructions = 100000;
constexpr unsigned kHighFlags = 0xF000;  // bits 12-15: NT, IOPL and bit 15
constexpr unsigned kBit15 = 0x8000;

enum class Cpu { k8086, k286, k386 };

struct Run {
  Cpu cpu = Cpu::k386;
  unsigned first_386_address = 0;
  bool after_pushf = false;
  std::string printed;
  std::string stop;
};

Run run;

unsigned linear(unsigned segment, unsigned offset) { return segment * 16 + offset; }

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

// First bytes of instructions that came with the 80186 or later: 0Fh, 60h to
// 6Fh (PUSHA to OUTS, and the FS, GS, operand and address size prefixes),
// C0h, C1h, C8h, C9h. (An 8086 runs 60h-6Fh as other jumps.)
bool after_8086(unsigned byte) {
  return byte == 0x0F || (byte >= 0x60 && byte <= 0x6F) || byte == 0xC0 || byte == 0xC1 || byte == 0xC8 ||
         byte == 0xC9;
}

// The flags word a PUSHF has just put on the stack, as the processor shows it.
void model_pushed_flags(x86emu_t* emu) {
  unsigned flags = emu->x86.R_FLG & 0xFFFF;
  if (run.cpu == Cpu::k8086) flags |= kHighFlags;
  if (run.cpu == Cpu::k286) flags &= ~kHighFlags;
  if (run.cpu == Cpu::k386) flags &= ~kBit15;
  x86emu_write_word(emu, linear(emu->x86.R_SS, emu->x86.R_SP), flags);
}

int before_each_instruction(x86emu_t* emu) {
  if (run.after_pushf) model_pushed_flags(emu);
  const unsigned ip = emu->x86.R_IP;
  const unsigned opcode = x86emu_read_byte_noperm(emu, linear(emu->x86.R_CS, ip));
  if (ip == run.first_386_address) {
    run.stop = "386 code at " + hex4(ip);
    return 1;
  }
  if (after_8086(opcode)) {
    run.stop = "an instruction the 8086 lacks at " + hex4(ip);
    return 1;
  }
  run.after_pushf = opcode == 0x9C;
  return 0;
}

int on_interrupt(x86emu_t* emu, u8 number, unsigned /*type*/) {
  if (number == 0x21 && emu->x86.R_AH == 0x09) {
    for (unsigned at = emu->x86.R_DX;; ++at) {
      const unsigned ch = x86emu_read_byte_noperm(emu, linear(emu->x86.R_DS, at & 0xFFFF));
      if (ch == '$') break;
      run.printed += static_cast<char>(ch);
    }
    return 1;
  }
  run.stop = "INT " + hex4(number).substr(2) + "h";
  if (number == 0x21) run.stop += " AH=" + hex4(emu->x86.R_AH).substr(2) + "h";
  x86emu_stop(emu);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::string> image = argc == 4 ? read_file(argv[1]) : std::nullopt;
  const std::string cpu = argc == 4 ? argv[3] : "";
  if (!image || image->empty() || (cpu != "8086" && cpu != "286" && cpu != "386")) {
    std::fprintf(stderr, "usage: cpu_model PROGRAM.COM FIRST_386_ADDRESS 8086|286|386\n");
    return 2;
  }
  run.cpu = cpu == "8086" ? Cpu::k8086 : cpu == "286" ? Cpu::k286 : Cpu::k386;
  run.first_386_address = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 16));

  x86emu_t* emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
  for (size_t i = 0; i < image->size(); ++i) {
    const auto byte = static_cast<unsigned char>((*image)[i]);
    x86emu_write_byte_noperm(emu, linear(kSegment, kEntry + static_cast<unsigned>(i)), byte);
  }
  for (sel_t* segment : {emu->x86.R_CS_SEL, emu->x86.R_DS_SEL, emu->x86.R_ES_SEL, emu->x86.R_SS_SEL}) {
    x86emu_set_seg_register(emu, segment, kSegment);
  }
  emu->x86.R_EIP = kEntry;
  emu->x86.R_ESP = 0xFFFE;
  emu->x86.R_FLG = 0x0202;  // interrupts on
  x86emu_set_code_handler(emu, before_each_instruction);
  x86emu_set_intr_handler(emu, on_interrupt);
  emu->max_instr = kMaxInstructions;
  x86emu_run(emu, X86EMU_RUN_MAX_INSTR);
  if (run.stop.empty()) run.stop = "no end";
  x86emu_done(emu);

  std::string printed;
  for (char ch : run.printed) printed += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
  std::printf("%s|%s\n", printed.c_str(), run.stop.c_str());
  return 0;
}
