// The start of every .COM program, placed first in the image at 100h. DOS
// enters it with CS = DS = ES = SS = the PSP and the stack at the top of the
// segment (or of the memory, when less than 64 KB is free).
        .code16gcc
        .set DOS_NOT_ENOUGH_MEMORY, 8
        .section .text.startup_stub, "ax"
        .globl _start
_start:
        cld
        // The program's memory becomes what it needs, up to the top of its
        // stack (AH=4Ah, ES = the PSP): the rest goes back to DOS, so that a
        // program run later has room; too little is DOS error 8.
        movw $0x4A00, %ax
        movw $__paragraphs, %bx
        clc
        int $0x21
        jnc 1f
        cmpw $DOS_NOT_ENOUGH_MEMORY, %ax
        je no_memory
        jmp arena_error
        // The stack goes right above .bss, sized by the linker script for
        // the deepest use.
1:      movl $__stack_top, %esp
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        fninit                          // control word 037Fh: round to nearest
        movl $__init_array_start, %esi
2:      cmpl $__init_array_end, %esi
        jae 3f
        call *(%esi)
        addl $4, %esi
        jmp 2b
3:      call dos_main                   // ends the program itself
        movw $0x4C00, %ax
        int $0x21

// The short start-up report: CR LF, the message, CR LF; then the end.
no_memory:
        movw $out_of_memory, %dx
        jmp report
arena_error:
        movw $memory_arena_error, %dx
report: movb $0x09, %ah
        int $0x21
        int $0x20                       // CS is the PSP: ends with status 0

out_of_memory:      .ascii "\r\nOut of memory\r\n$"
memory_arena_error: .ascii "\r\nDOS memory-arena error\r\n$"
