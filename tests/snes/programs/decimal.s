; Decimal mode ADC and SBC in 8 and 16 bits, with valid and invalid BCD digits and both carries:
; every pair from a table of values; each result stores P and A.

.include "snes.inc"

.segment "ZEROPAGE"
operand: .res 2
i:       .res 2
j:       .res 2
flags:   .res 1

.segment "CODE"

; For every pair of values and both carries: A = values[i], `op operand` with operand = values[j]
; in decimal mode with P = flags (widths) | carry; stores P and A.
.macro PAIRS op, widths
    .local outer, inner, carry
    rep #$30
    .a16
    .i16
    stz i
outer:
    stz j
inner:
    ldx j
    lda values,x
    sta operand
    sep #$20
    .a8
    lda #widths | $08
    sta flags
carry:
    lda flags
    pha
    rep #$20
    .a16
    ldx i
    lda values,x
    plp
    op operand
    jsr emitp
    jsr emit16
    sep #$20
    .a8
    lda flags
    inc a
    sta flags
    and #$01
    bne carry
    rep #$30
    .a16
    lda j
    inc a
    inc a
    sta j
    cmp #values_end - values
    bne inner
    lda i
    inc a
    inc a
    sta i
    cmp #values_end - values
    bne outer
.endmacro

main:
    PAIRS adc, $30
    PAIRS sbc, $30
    PAIRS adc, $00
    PAIRS sbc, $00
    ; emulation mode: the same as 8 bits, for a few values
    sep #$30
    .a8
    .i8
    sec
    xce
    sed
    clc
    lda #$58
    adc #$46
    jsr emulated
    lda #$0F
    adc #$0F
    jsr emulated
    sec
    lda #$10
    sbc #$01
    jsr emulated
    lda #$00
    sbc #$01
    jsr emulated
    clc
    xce
    cld
    rep #$30
    jml finish

; Stores P and A of an emulation-mode sum in native mode, and comes back.
emulated:
    php
    pha
    clc
    xce
    sep #$30
    pla
    jsr emit8
    pla
    jsr emit8
    sec
    xce
    rts

values:
    .word $0000, $0001, $0009, $0010, $0019, $0050, $0099, $9999, $0909
    .word $000A, $000F, $00AA, $00FF, $009A, $00A0, $FFFF, $1234, $5079, $7FFF, $8000
values_end:

.include "header.inc"
