// The resident part of SETTICKS /M: a hook on the timer's user interrupt
// (INT 1Ch) that makes the BIOS tick count restart at midnight as a PC BIOS
// does (DOSBox 0.74 lets it run on): when the count reaches 1800B0h it
// becomes 0 and the midnight flag at 0040:0070 is set. It always passes on
// to the handler it replaced.
        .code16
        .section .text.midnight, "ax"
        .globl midnight_handler
midnight_handler:
        pushw %ds
        pushw %ax
        movw $0x40, %ax
        movw %ax, %ds
        cmpw $0x18, 0x6E
        jb 1f
        ja 2f
        cmpw $0xB0, 0x6C
        jb 1f
2:      movw $0, 0x6C
        movw $0, 0x6E
        movb $1, 0x70
1:      popw %ax
        popw %ds
        ljmp *%cs:midnight_chain

        .section .data.midnight, "aw"
        .globl midnight_chain
midnight_chain: .long 0
