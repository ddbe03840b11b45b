// The keyboard interrupt's hook (INT 09h, IRQ 1), between the keyboard and
// the BIOS: it counts the make codes (a key going down, a shift key too)
// before the BIOS reads the same byte and stores the key, if its buffer has
// room. So a pause sees a key that a full buffer drops. Port 60h holds the
// byte until the next one comes; break codes and the E0h and E1h prefixes
// have bit 7 set, 00h is the keyboard's overrun. It runs on whatever stack
// the interrupt finds, with no segment but CS its own.
        .code16
        .section .text.key_hook, "ax"
        .globl key_hook_handler
key_hook_handler:
        pushw %ax
        inb $0x60, %al
        testb $0x80, %al
        jnz 1f
        testb %al, %al
        jz 1f
        incl %cs:key_hook_make_codes
1:      popw %ax
        ljmp *%cs:key_hook_chain

        .section .data.key_hook, "aw"
        .globl key_hook_chain, key_hook_make_codes
        .balign 4
key_hook_chain:      .long 0
key_hook_make_codes: .long 0
