// The scripted mouse driver's entry (INT 33h) for MOUSESIM: it keeps the
// caller's registers and stack, answers on a stack of its own with DS = ES
// = SS = its own segment (the C++ code's model) through mouse_sim_answer,
// which reads and writes AX to DX in mouse_sim_registers, and returns them.
// mouse_sim_iret is a driver's vector that does nothing at all.
        .code16
        .section .text.mouse_sim, "ax"
        .globl mouse_sim_handler, mouse_sim_iret
mouse_sim_handler:
        movw %ax, %cs:mouse_sim_registers
        movw %bx, %cs:mouse_sim_registers + 2
        movw %cx, %cs:mouse_sim_registers + 4
        movw %dx, %cs:mouse_sim_registers + 6
        pushal
        pushw %ds
        pushw %es
        movw %ss, %cs:caller_ss
        movl %esp, %cs:caller_esp
        movw %cs, %ax
        movw %ax, %ss
        movl $mouse_sim_stack_top, %esp
        movw %ax, %ds
        movw %ax, %es
        cld
        calll mouse_sim_answer
        movw %cs:caller_ss, %ss
        movl %cs:caller_esp, %esp
        popw %es
        popw %ds
        popal
        movw %cs:mouse_sim_registers, %ax
        movw %cs:mouse_sim_registers + 2, %bx
        movw %cs:mouse_sim_registers + 4, %cx
        movw %cs:mouse_sim_registers + 6, %dx
mouse_sim_iret:
        iret

        .section .bss.mouse_sim, "aw", @nobits
        .balign 4
caller_esp:          .skip 4
caller_ss:           .skip 2
        .balign 4
mouse_sim_stack:     .skip 512
mouse_sim_stack_top:
