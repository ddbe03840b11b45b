// The start of every .COM program, placed first in the image at 100h. DOS
// enters it with CS = DS = ES = SS = the PSP and the stack at the top of the
// segment (or of the memory, when less than 64 KB is free).
        .set DOS_NOT_ENOUGH_MEMORY, 8
        .section .text.startup_stub, "ax"
        .globl _start, cpu_checked

// The processor first, in 8086 instructions only, since the rest of the
// program is 386 code. The FLAGS test: bits 12 to 15 stay set on an 8086
// or 8088 whatever is written to them, and NT and IOPL (bits 12 to 14) stay
// clear on a 286 in real mode; a 386 keeps what is written.
        .code16
_start:
        pushf                           // the flags as DOS gave them
        xorw %ax, %ax
        pushw %ax
        popf
        pushf
        popw %bx                        // F000h in the high bits: an 8086
        movw $0x7000, %ax
        pushw %ax
        popf
        pushf
        popw %ax                        // 0 in bits 12-14: a 286
        popf                            // the flags as they were
        andw $0xF000, %bx
        cmpw $0xF000, %bx
        je not_386
        testw $0x7000, %ax
        jnz cpu_checked
not_386:
        movw $requires_386, %dx
// The short start-up report: CR LF, the message, CR LF; then the end with
// status 0 (INT 20h: CS is the PSP).
report: movb $0x09, %ah
        int $0x21
        int $0x20

// A 386 or later: the compiler's 32-bit code from here on.
        .code16gcc
cpu_checked:
        cld
        // The program's memory becomes what it needs, up to the top of its
        // stack (AH=4Ah, ES = the PSP): the rest goes back to DOS, so that a
        // program run later has room; too little is DOS error 8.
        movw $0x4A00, %ax
        movw $__paragraphs, %bx
        clc
        int $0x21
        jnc 1f
        movw $out_of_memory, %dx
        cmpw $DOS_NOT_ENOUGH_MEMORY, %ax
        je report
        movw $memory_arena_error, %dx
        jmp report
        // The stack goes right above .bss, sized by the linker script for
        // the deepest use.
1:      movl $__stack_top, %esp
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        movl $__init_array_start, %esi
2:      cmpl $__init_array_end, %esi
        jae 3f
        call *(%esi)
        addl $4, %esi
        jmp 2b
3:      call dos_main                   // ends the program itself
        movw $0x4C00, %ax
        int $0x21

        .section .rodata.startup_messages, "a"
requires_386:       .ascii "\r\nRequires an 80386 or later\r\n$"
out_of_memory:      .ascii "\r\nOut of memory\r\n$"
memory_arena_error: .ascii "\r\nDOS memory-arena error\r\n$"
