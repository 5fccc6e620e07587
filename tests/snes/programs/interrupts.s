; Interrupts in native and emulation mode: NMI (enabled in $4200, acknowledged by reading
; $4210; enabled while its flag is set, it comes at once), the V timer IRQ (acknowledged by
; reading $4211), WAI with interrupts masked (it resumes without the handler), BRK and COP with
; their vectors, D cleared and I set on entry, and RTI in both modes. Each handler stores its
; tag, P inside it, the bytes the interrupt pushed and the flag registers; WAI makes the
; interrupted address the same on every machine.

.include "snes.inc"

.segment "ZEROPAGE"
frames_left: .res 1

.segment "CODE"

; Native handlers: tag, P inside, the pushed P, PC and PB, then $4210 and $4211 twice each
; (reading acknowledges).
.macro NATIVE_HANDLER tag
    php
    rep #$30
    .a16
    .i16
    pha
    lda #tag
    jsr emit8
    lda 3,s                  ; P inside the handler
    jsr emit8
    lda 4,s                  ; the pushed P
    jsr emit8
    lda 5,s                  ; the pushed PC
    jsr emit16
    lda 7,s                  ; the pushed PB
    jsr emit8
    jsr flag_registers
    pla
    plp
    rti
.endmacro

; Emulation handlers: the same without PB (the pushed P's bit 4 tells BRK from IRQ).
.macro EMULATION_HANDLER tag
    php
    clc
    xce
    .a8
    .i8
    pha
    lda #tag
    jsr emit8
    lda 2,s                  ; P inside the handler
    jsr emit8
    lda 3,s                  ; the pushed P
    jsr emit8
    lda 4,s                  ; the pushed PC
    jsr emit8
    lda 5,s
    jsr emit8
    jsr flag_registers
    pla
    sec
    xce
    plp
    rti
.endmacro

; The flags and the CPU version of $4210 and $4211; their other bits are open bus (the
; open_bus program looks at those).
flag_registers:
    php
    sep #$20
    .a8
    lda RDNMI
    and #$8F
    jsr emit8
    lda RDNMI
    and #$8F
    jsr emit8
    lda TIMEUP
    and #$80
    jsr emit8
    lda TIMEUP
    and #$80
    jsr emit8
    plp
    rts

nmi_handler:     NATIVE_HANDLER 'N'
irq_handler:     NATIVE_HANDLER 'I'
brk_handler:     NATIVE_HANDLER 'B'
cop_handler:     NATIVE_HANDLER 'C'
emu_nmi_handler: EMULATION_HANDLER 'n'
emu_irq_handler: EMULATION_HANDLER 'i'
emu_cop_handler: EMULATION_HANDLER 'c'

; Waits for the end of the vertical blank and clears the NMI flag, so that an NMI comes only at
; the next blank.
after_blank:
    php
    sep #$20
    .a8
:   lda HVBJOY
    bmi :-
    lda RDNMI
    plp
    rts

; The V timer at a line, with NMITIMEN = enable.
.macro V_IRQ line, enable
    lda #<line
    sta VTIMEL
    lda #>line
    sta VTIMEH
    lda #enable
    sta NMITIMEN
.endmacro

main:
    sep #$20
    .a8
    ; NMI, native
    jsr after_blank
    lda #$80
    sta NMITIMEN
    wai
    stz NMITIMEN
    lda #'r'
    jsr emit8
    ; V timer IRQ, native
    jsr after_blank
    V_IRQ 100, $20
    cli
    wai
    sei
    stz NMITIMEN
    lda #'r'
    jsr emit8
    ; WAI with interrupts masked: no handler, the flag stays until read
    jsr after_blank
    V_IRQ 150, $20
    wai
    jsr flag_registers
    stz NMITIMEN
    ; BRK and COP, native, from decimal mode
    sed
    brk $42
    cop $43
    cld
    lda #'r'
    jsr emit8
    ; $4210 outside a blank and with NMI off
    jsr after_blank
    jsr flag_registers

    ; emulation mode
    sec
    xce
    .a8
    .i8
    jsr after_blank
    lda #$80
    sta NMITIMEN
    wai
    stz NMITIMEN
    jsr after_blank
    V_IRQ 100, $20
    cli
    wai
    sei
    stz NMITIMEN
    sed
    brk $44
    cop $45
    cld
    clc
    xce
    lda #'r'
    jsr emit8

    ; NMI enabled inside the vertical blank, its flag still set: it comes at once (the pushed PC
    ; says after which instruction)
    sep #$20
    .a8
:   lda HVBJOY
    bmi :-
:   lda HVBJOY
    bpl :-
    lda #$80
    sta NMITIMEN
    nop
    nop
    nop
    stz NMITIMEN
    lda #'r'
    jsr emit8
    rep #$20
    .a16

    ; NMI and the V IRQ both enabled: the IRQ at line 200, then the NMI at 225
    rep #$10
    .i16
    jsr after_blank
    V_IRQ 200, $A0
    cli
    wai
    wai
    sei
    stz NMITIMEN
    rep #$30
    jml finish

.include "header.inc"
