// The start of every .COM program, placed first in the image at 100h. DOS
// enters it with CS = DS = ES = SS = the PSP and the stack at the top of the
// segment (or of the memory, when less than 64 KB is free).
        .code16gcc
        .section .text.startup_stub, "ax"
        .globl _start
_start:
        cld
        // The stack goes right above .bss, sized by the linker script for
        // the deepest use; memory that does not reach that far is too little.
        movl $__stack_top, %eax
        cmpw %ax, %sp
        jb no_memory
        movl %eax, %esp
        // Everything above the stack goes back to DOS, so that a program
        // run later has room (AH=4Ah, ES = the PSP).
        movw $0x4A00, %ax
        movw $__paragraphs, %bx
        clc
        int $0x21
        jc arena_error
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        fninit                          // control word 037Fh: round to nearest
        movl $__init_array_start, %esi
1:      cmpl $__init_array_end, %esi
        jae 2f
        call *(%esi)
        addl $4, %esi
        jmp 1b
2:      call dos_main                   // ends the program itself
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
