// dos_exec(program, block): INT 21h AX=4B00h, load and execute.
// Called from the compiler's 16-bit code: 32-bit return address, the
// arguments in EAX and EDX (-mregparm=3), EBX, ESI, EDI and EBP kept. DOS 2.x returns from EXEC with no
// register but CS:IP intact, so SS:ESP is kept where CS reaches it, and DS
// and ES (the program's segment, equal to CS in a .COM) come back from CS.
        .code16gcc
        .section .text.dos_exec, "ax"
        .globl dos_exec
dos_exec:
        pushl %ebp
        pushl %ebx
        pushl %esi
        pushl %edi
        movl %edx, %ebx                 // parameter block: ES:BX
        movl %eax, %edx                 // program: DS:DX
        movw %ss, %cs:saved_ss
        movl %esp, %cs:saved_esp
        movw $0x4B00, %ax
        int $0x21
        cli                             // no interrupt on a half-restored stack
        movw %cs:saved_ss, %ss
        movl %cs:saved_esp, %esp
        sti
        pushw %cs                       // push, pop and cld leave the carry flag
        popw %ds
        pushw %cs
        popw %es
        cld
        jc 1f
        xorw %ax, %ax
1:      movzwl %ax, %eax
        popl %edi
        popl %esi
        popl %ebx
        popl %ebp
        ret

        .section .data.dos_exec, "aw"
saved_esp: .long 0
saved_ss: .word 0
