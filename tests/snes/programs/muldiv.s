; The multiply and divide unit: $4202 x $4203 into $4216/$4217, $4204/$4205 / $4206 into
; $4214/$4215 (quotient) and $4216/$4217 (remainder), with division by zero; and what a read sees
; while a multiply (8 cycles) or a divide (16 cycles) is still running: the results read after
; 0 to 16 extra cycles.

.include "snes.inc"

.segment "ZEROPAGE"
i: .res 2

.segment "CODE"

; Reads the multiply and divide results as a game does: $4214-$4217, stored as two 16-bit values.
.macro READ_RESULTS
    rep #$20
    .a16
    lda RDDIVL
    jsr emit16
    lda RDMPYL
    jsr emit16
    sep #$20
    .a8
.endmacro

main:
    sep #$20
    .a8
    rep #$10
    .i16
    ; products, with 8 cycles of waiting
    ldx #$0000
:   lda mul_pairs,x
    sta WRMPYA
    lda mul_pairs+1,x
    sta WRMPYB
    nop
    nop
    nop
    nop
    READ_RESULTS
    inx
    inx
    cpx #mul_pairs_end - mul_pairs
    bne :-
    ; quotients and remainders, with 16 cycles of waiting
    ldx #$0000
:   rep #$20
    .a16
    lda div_cases,x
    sta WRDIVL
    sep #$20
    .a8
    lda div_cases+2,x
    sta WRDIVB
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    nop
    READ_RESULTS
    inx
    inx
    inx
    cpx #div_cases_end - div_cases
    bne :-

    ; reads while the unit works: after k two-cycle NOPs, k = 0 to 8
    .repeat 9, k
        lda #$E7
        sta WRMPYA
        lda #$BD
        sta WRMPYB
        .repeat k
            nop
        .endrepeat
        lda RDMPYL
        jsr emit8
        lda RDMPYH
        jsr emit8
    .endrepeat
    .repeat 9, k
        rep #$20
        .a16
        lda #$F00D
        sta WRDIVL
        sep #$20
        .a8
        lda #$07
        sta WRDIVB
        .repeat k
            nop
        .endrepeat
        rep #$20
        .a16
        lda RDDIVL
        jsr emit16
        lda RDMPYL
        jsr emit16
        sep #$20
        .a8
    .endrepeat
    ; a new multiplier while a product is being formed, and a multiply right after a divide
    lda #$21
    sta WRMPYA
    lda #$43
    sta WRMPYB
    lda #$65
    sta WRMPYB
    nop
    nop
    nop
    nop
    nop
    READ_RESULTS
    rep #$20
    .a16
    lda #$1234
    sta WRDIVL
    sep #$20
    .a8
    lda #$56
    sta WRDIVB
    lda #$78
    sta WRMPYB
    .repeat 10
        nop
    .endrepeat
    READ_RESULTS
    rep #$30
    jml finish

mul_pairs:
    .byte $00, $00, $01, $01, $FF, $FF, $12, $34, $80, $02, $FF, $01, $01, $FF, $7F, $80, $AA, $55
    .byte $10, $10, $C3, $3C
mul_pairs_end:

div_cases:                       ; dividend (16 bits), divisor
    .word $0000
    .byte $01
    .word $FFFF
    .byte $01
    .word $FFFF
    .byte $FF
    .word $1234
    .byte $00
    .word $0000
    .byte $00
    .word $8000
    .byte $80
    .word $1000
    .byte $03
    .word $00FF
    .byte $10
    .word $ABCD
    .byte $EF
    .word $0005
    .byte $07
div_cases_end:

.include "header.inc"
