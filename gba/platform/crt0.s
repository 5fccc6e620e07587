@ Start-up of the emulator image: cartridge header, stacks, IWRAM's code and data, the cleared
@ variables, then main (Thumb). Also holds the interrupt handler that VBlankIntrWait needs. The
@ linker script puts the section .program_info right behind the header, at 0x080000C0.

    .syntax unified
    .arm
    .section .crt0, "ax"
    .global _start
_start:
    b       reset

    @ Nintendo logo: left empty, a flashing tool fills it in.
    .fill   156, 1, 0

header_fields:
    .ascii  "FALDRANE"              @ game title, 12 bytes
    .byte   0, 0, 0, 0
    .ascii  "BFLE"                  @ game code: B, as ordinary games (emulators take F for a
                                    @ Classic NES cartridge, without SRAM), FL, E for English
    .ascii  "00"                    @ maker code
    .byte   0x96                    @ fixed value
    .byte   0                       @ main unit code
    .byte   0                       @ device type
    .fill   7, 1, 0                 @ reserved
    .byte   0                       @ software version
    @ Complement check over 0xA0..0xBC: -(sum) - 0x19.
    .byte   (-(0x46 + 0x41 + 0x4C + 0x44 + 0x52 + 0x41 + 0x4E + 0x45 + 0x42 + 0x46 + 0x4C + 0x45 + 0x30 + 0x30 + 0x96) - 0x19) & 0xFF
    .hword  0                       @ reserved

    .text
    .arm
reset:
    mov     r0, #0x12               @ IRQ mode: its own small stack
    msr     cpsr_c, r0
    ldr     sp, =0x03007FA0
    mov     r0, #0x1F               @ system mode for the program
    msr     cpsr_c, r0
    ldr     sp, =0x03007F00

    ldr     r0, =__iwram_load       @ copy IWRAM's code and data from ROM
    ldr     r1, =__iwram_start
    ldr     r2, =__iwram_end
1:  cmp     r1, r2
    ldrlo   r3, [r0], #4
    strlo   r3, [r1], #4
    blo     1b

    mov     r3, #0
    ldr     r1, =__bss_start        @ clear .bss in IWRAM
    ldr     r2, =__bss_end
2:  cmp     r1, r2
    strlo   r3, [r1], #4
    blo     2b
    ldr     r1, =__ewram_bss_start  @ and EWRAM_BSS
    ldr     r2, =__ewram_bss_end
3:  cmp     r1, r2
    strlo   r3, [r1], #4
    blo     3b

    ldr     r0, =main               @ Thumb entry: ARMv4T has no blx, bx switches the state
    adr     lr, hang
    bx      r0
hang:
    b       hang

@ Called by the BIOS (ARM state, r0-r3 and r12 saved): acknowledges the pending interrupts
@ and records them in the BIOS flags that IntrWait and VBlankIntrWait look at.
    .global irq_handler
    .type   irq_handler, %function
irq_handler:
    mov     r0, #0x04000000
    add     r0, r0, #0x200
    ldr     r1, [r0]                @ IE in the low half, IF in the high half
    and     r1, r1, r1, lsr #16
    strh    r1, [r0, #2]            @ acknowledge in IF
    ldr     r2, =0x03007FF8
    ldrh    r3, [r2]
    orr     r3, r3, r1
    strh    r3, [r2]
    tst     r1, #1                  @ a vertical blank: counted
    bxeq    lr
    ldr     r2, =vblank_count
    ldr     r3, [r2]
    add     r3, r3, #1
    str     r3, [r2]
    ldr     r2, =vblank_hook        @ and its hook run, if there is one, in system mode on the
    ldr     r2, [r2]                @ program's stack (the interrupt stack is small)
    cmp     r2, #0
    bxeq    lr
    mrs     r3, spsr
    stmfd   sp!, {r3, lr}
    mov     r3, #0x9F               @ system mode, interrupts off
    msr     cpsr_c, r3
    stmfd   sp!, {r3, lr}           @ the interrupted program's lr (r3 keeps the stack aligned)
    adr     lr, 1f
    bx      r2
1:  ldmfd   sp!, {r3, lr}
    mov     r3, #0x92               @ back to interrupt mode
    msr     cpsr_c, r3
    ldmfd   sp!, {r3, lr}
    msr     spsr_cxsf, r3
    bx      lr

    .pool
