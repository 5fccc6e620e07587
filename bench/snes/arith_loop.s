; CPU-bound: a long loop of arithmetic and memory work with the screen off and no interrupts.
; Each pass mixes 16-bit words over a 1 KiB buffer (indexed loads and stores, ADC, EOR, shifts),
; 8-bit work on the direct page with long and indirect addressing, and calls; the checksums go to
; the result stream at the end.

.include "snes.inc"

PASSES = 700
BUFFER = $4000                   ; in bank $7E (DB), 512 words

.segment "ZEROPAGE"
sum: .res 2
mix: .res 2
pointer: .res 3
count: .res 2

.segment "CODE"

; 8-bit work on the direct page: a little state machine over 64 bytes. A 16-bit on entry and exit.
mix_bytes:
    sep #$20
    .a8
    ldy #0
:   lda (pointer),y
    clc
    adc mix
    rol a
    eor #$5A
    sta (pointer),y
    sta mix
    lda f:$7E0000 + BUFFER + 1,x
    adc mix + 1
    sta mix + 1
    iny
    cpy #64
    bne :-
    rep #$20
    .a16
    rts

main:
    rep #$30
    .a16
    .i16
    pea $7E7E
    plb
    plb                          ; DB = $7E
    ; the buffer: word i = 3 i
    ldx #0
    lda #0
:   sta BUFFER,x
    clc
    adc #3
    inx
    inx
    cpx #1024
    bne :-
    lda #.loword(BUFFER + $100)
    sta pointer
    lda #$007E
    sta pointer + 2
    stz sum
    stz mix
    lda #PASSES
    sta count
pass:
    ldx #0
:   lda BUFFER,x
    clc
    adc #$1234
    eor sum
    sta BUFFER,x
    asl a
    adc sum
    sta sum
    inx
    inx
    cpx #1024
    bne :-
    ldx #0
    jsr mix_bytes
    dec count
    bne pass
    lda sum
    jsr emit16
    lda mix
    jsr emit16
    pea $0000
    plb
    plb
    jml finish

.include "header.inc"
