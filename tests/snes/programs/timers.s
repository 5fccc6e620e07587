; The H/V timer IRQ: where it lands. For V-only, H-only and H+V IRQs at a set of positions, the
; handler latches the counters ($2137), reads them ($213C/$213D, low then high, the flip-flops
; reset by $213F) and stores the line and the dot, the latch flag of $213F, $4212, and $4211.
; $4201 bit 7 falling latches the counters too. A V position past the last line never fires
; (262 lines NTSC; the PAL build, 312 lines, fires at 300). Each IRQ is awaited with WAI from the
; start of a vertical blank, so that it lands the same way on every machine.

.include "snes.inc"

.segment "ZEROPAGE"
case: .res 2

.segment "CODE"

irq_handler:
    php
    sep #$20
    .a8
    lda SLHV                 ; latch H and V
    lda OPHCT
    jsr emit8
    lda OPHCT
    and #$01                 ; bit 8; the rest is the PPU's open bus
    jsr emit8
    lda OPVCT
    jsr emit8
    lda OPVCT
    and #$01
    jsr emit8
    lda STAT78
    and #$DF                 ; field, latch flag, PAL, version; bit 5 is open bus
    jsr emit8
    lda HVBJOY
    and #$C1
    jsr emit8
    lda TIMEUP
    and #$80
    jsr emit8
    stz NMITIMEN
    plp
    rti

; Stores the latched counters (H and V, 9 bits each) and $213F's latch flag.
store_counters:
    lda OPHCT
    jsr emit8
    lda OPHCT
    and #$01
    jsr emit8
    lda OPVCT
    jsr emit8
    lda OPVCT
    and #$01
    jsr emit8
    lda STAT78
    and #$40
    jsr emit8
    rts

wait_blank_start:
:   lda HVBJOY
    bmi :-
:   lda HVBJOY
    bpl :-
    rts

main:
    sep #$20
    .a8
    rep #$10
    .i16
    ldx #$0000
next:
    stx case
    jsr wait_blank_start
    ldx case
    rep #$20
    .a16
    lda cases+1,x
    sta HTIMEL
    lda cases+3,x
    sta VTIMEL
    sep #$20
    .a8
    lda cases,x
    sta NMITIMEN
    cli
    wai
    sei
    ldx case
    inx
    inx
    inx
    inx
    inx
    cpx #cases_end - cases
    bne next

    ; the counters latched by $4201 bit 7 falling (as a light gun does), at the start of a blank
    jsr wait_blank_start
    lda #$7F
    sta WRIO
    jsr store_counters
    lda #$FF
    sta WRIO
    ; and rising does not latch: the same values again
    jsr wait_blank_start
    jsr store_counters

    ; past the last line: no IRQ in two frames
    rep #$20
    .a16
.ifdef PAL_LINES
    lda #330
.else
    lda #280
.endif
    sta VTIMEL
    sep #$20
    .a8
    lda #$20
    sta NMITIMEN
    jsr wait_blank_start
    jsr wait_blank_start
    stz NMITIMEN
    lda TIMEUP
    and #$80
    jsr emit8
    rep #$30
    jml finish

cases:                       ; NMITIMEN, H, V
    .byte $20
    .word 0, 0
    .byte $20
    .word 0, 1
    .byte $20
    .word 0, 100
    .byte $20
    .word 0, 224
    .byte $20
    .word 0, 225
    .byte $20
    .word 0, 240
    .byte $20
    .word 0, 261
.ifdef PAL_LINES
    .byte $20
    .word 0, 300
    .byte $20
    .word 0, 311
.endif
    .byte $10
    .word 0, 0
    .byte $10
    .word 100, 0
    .byte $10
    .word 339, 0
    .byte $30
    .word 50, 10
    .byte $30
    .word 200, 50
    .byte $30
    .word 339, 200
    .byte $30
    .word 0, 225
cases_end:

.include "header.inc"
