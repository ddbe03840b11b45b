// The resident part of KEYS /W: a hook on the timer's user interrupt (INT
// 1Ch) that counts key_timer_ticks down and, when it reaches 0, either puts
// the key_timer_bytes / 2 keys of key_timer_keys into the BIOS keyboard
// buffer (INT 16h AH=05h), or, while key_timer_presses is not 0, presses a
// key at the keyboard controller and starts counting key_timer_period
// ticks again. It always passes on to the handler it replaced. It runs on
// whatever program's stack and data segment the tick interrupts, so its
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
        cmpw $0, %cs:key_timer_presses
        je 1f
        // DOSBox's keyboard controller: command D1h writes its output port
        // (03h: A20 on, no reset), command D0h reads it back through port 60h
        // and the keyboard's interrupt, where the BIOS and any hook take the
        // 02h as the make code of the 1 key, as if it had been typed.
        movb $0xD1, %al
        outb %al, $0x64
        movb $0x03, %al
        outb %al, $0x60
        movb $0xD0, %al
        outb %al, $0x64
        decw %cs:key_timer_presses
        movw %cs:key_timer_period, %ax
        movw %ax, %cs:key_timer_ticks
        jmp 2f
1:      xorw %si, %si
4:      cmpw %cs:key_timer_bytes, %si
        jae 2f
        movw %cs:key_timer_keys(%si), %cx
        movb $0x05, %ah
        int $0x16
        addw $2, %si
        jmp 4b
2:      popw %si
        popw %cx
        popw %ax
3:      ljmp *%cs:key_timer_chain

        .section .data.key_timer, "aw"
        .globl key_timer_chain, key_timer_ticks, key_timer_period, key_timer_presses, key_timer_bytes, key_timer_keys
key_timer_chain:   .long 0
key_timer_ticks:   .word 0
key_timer_period:  .word 0
key_timer_presses: .word 0
key_timer_bytes:   .word 0
key_timer_keys:    .fill 16, 2, 0
