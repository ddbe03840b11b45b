// The resident part of KEYS /W: a hook on the timer's user interrupt (INT
// 1Ch) that counts key_timer_ticks down and, when it reaches 0, puts the
// key_timer_bytes / 2 keys of key_timer_keys into the BIOS keyboard buffer
// (INT 16h AH=05h). It always passes on to the handler it replaced. It runs
// on whatever program's stack and data segment the tick interrupts, so its
// own data is reached through CS.
        .code16
        .section .text.key_timer, "ax"
        .globl key_timer_handler
key_timer_handler:
        cmpw $0, %cs:key_timer_ticks
        je 3f
        decw %cs:key_timer_ticks
        jnz 3f
        pushw %ax
        pushw %cx
        pushw %si
        xorw %si, %si
1:      cmpw %cs:key_timer_bytes, %si
        jae 2f
        movw %cs:key_timer_keys(%si), %cx
        movb $0x05, %ah
        int $0x16
        addw $2, %si
        jmp 1b
2:      popw %si
        popw %cx
        popw %ax
3:      ljmp *%cs:key_timer_chain

        .section .data.key_timer, "aw"
        .globl key_timer_chain, key_timer_ticks, key_timer_bytes, key_timer_keys
key_timer_chain: .long 0
key_timer_ticks: .word 0
key_timer_bytes: .word 0
key_timer_keys:  .fill 16, 2, 0
