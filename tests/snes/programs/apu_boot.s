; The sound CPU's boot handshake as games do it: wait for $AA/$BB in $2140/$2141, send a block
; (address in $2142/$2143, $2141 non-zero, $CC in $2140, then each byte in $2141 with its index
; in $2140, each echoed back), a second block (index + 2 starts it), and the jump (address,
; $2141 = 0). The uploaded program loops without touching the ports. Stored: the ports at the
; start, each echo, and the ports after the jump.

.include "snes.inc"

.segment "ZEROPAGE"
index: .res 1

.segment "CODE"

.macro PORTS4
    lda APUIO0
    jsr emit8
    lda APUIO1
    jsr emit8
    lda APUIO2
    jsr emit8
    lda APUIO3
    jsr emit8
.endmacro

; Sends the block at X (Y bytes) to the address in A (16 bits); $2140 is `kick` to start it.
; Leaves the last index in `index`.
.macro BLOCK data, length, address, kick
    rep #$20
    .a16
    lda #address
    sta APUIO2
    sep #$20
    .a8
    lda #$01
    sta APUIO1
    lda kick
    sta APUIO0
:   cmp APUIO0
    bne :-
    jsr emit8                ; the echo of the kick
    ldx #$0000
:   lda data,x
    sta APUIO1
    txa
    sta APUIO0
:   cmp APUIO0
    bne :-
    sta index
    inx
    cpx #length
    bne :--
    lda APUIO0
    jsr emit8                ; the last index, echoed
.endmacro

main:
    sep #$20
    .a8
    rep #$10
    .i16
    ; the sound CPU's ready signal
:   lda APUIO0
    cmp #$AA
    bne :-
:   lda APUIO1
    cmp #$BB
    bne :-
    PORTS4
    lda #$CC
    sta index
    BLOCK block_one, 6, $0300, index
    lda index
    clc
    adc #$02
    sta index
    BLOCK block_two, 2, $0200, index
    ; the jump to $0200
    rep #$20
    .a16
    lda #$0200
    sta APUIO2
    sep #$20
    .a8
    stz APUIO1
    lda index
    clc
    adc #$02
    sta APUIO0
:   cmp APUIO0
    bne :-
    jsr emit8
    ; the ports once the uploaded program runs
    ldx #$0000
:   dex
    bne :-
    PORTS4
    rep #$30
    jml finish

block_one: .byte $11, $22, $33, $44, $55, $66
block_two: .byte $2F, $FE    ; bra * : the uploaded program

.include "header.inc"
