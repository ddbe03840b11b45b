/* A .COM program: one 64 KB segment that begins with the 256-byte PSP, the
   image loaded at 100h; code (the start-up stub first), constant data, data,
   .bss, then the stack, sized for the deepest use that the build measured
   (__stack_use, from a script of its own) and the interrupt handlers and
   BIOS services that run on it. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

INTERRUPT_RESERVE = 512;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.startup_stub))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.* .data.rel.ro .data.rel.ro.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
    __init_array_end = .;
  }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    __bss_end = .;
  }
  __stack_top = ALIGN(__bss_end + __stack_use + INTERRUPT_RESERVE, 16);
  __paragraphs = __stack_top / 16;
  ASSERT(__stack_top <= 0xFFF0,
         "code, data, .bss and the deepest stack use do not fit the 64 KB segment")
  /DISCARD/ : { *(.eh_frame .eh_frame.* .comment .note .note.*) }
}
