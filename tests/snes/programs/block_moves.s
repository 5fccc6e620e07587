; MVN and MVP: forward and backward, between banks and within one, overlapping both ways, the
; counter of one byte (A = 0), 8-bit index registers (the addresses wrap within the page), the
; end of a bank (the address wraps, the bank stays), and emulation mode. Each move stores A, X,
; Y and DB after it; the memory it wrote is compared as a whole.

.include "snes.inc"

.segment "CODE"

; MVN/MVP written out: opcode, destination bank, source bank.
.macro MOVE opcode, source, dest
    .byte opcode, dest, source
.endmacro

; Stores A, X, Y (16 bits) and DB; puts DB back to 0.
state:
    php
    rep #$30
    .a16
    .i16
    jsr emit16
    txa
    jsr emit16
    tya
    jsr emit16
    phb
    sep #$20
    .a8
    pla
    jsr emit8
    lda #$00
    pha
    plb
    plp
    rts

main:
    ; a pattern to move: $7E:3000-$7E:30FF = 0..255, $7E:FF00-$7E:FFFF = 255..0
    sep #$20
    .a8
    ldx #$0000
:   txa
    sta f:$7E3000,x
    eor #$FF
    sta f:$7EFF00,x
    inx
    cpx #$0100
    bne :-
    rep #$30
    .a16
    .i16

    ; 32 bytes forward, bank $7E to $7F
    lda #31
    ldx #$3000
    ldy #$4000
    MOVE $54, $7E, $7F
    jsr state
    ; 32 bytes backward, ending addresses
    lda #31
    ldx #$301F
    ldy #$405F
    MOVE $44, $7E, $7F
    jsr state
    ; overlapping forward by one byte: the first byte repeats
    lda #15
    ldx #$3000
    ldy #$3001
    MOVE $54, $7E, $7E
    jsr state
    ; overlapping backward by one byte
    lda #15
    ldx #$3040
    ldy #$303F
    MOVE $44, $7E, $7E
    jsr state
    ; A = 0: one byte
    lda #$0000
    ldx #$3080
    ldy #$4100
    MOVE $54, $7E, $7F
    jsr state
    ; with 8-bit A the count is still the 16 bits of C
    lda #$0102
    sep #$20
    .a8
    lda #$00                 ; C = $0100: 257 bytes
    ldx #$3000
    ldy #$5000
    MOVE $54, $7E, $7F
    rep #$20
    .a16
    jsr state
    ; the end of the bank: the source address wraps to $7E:0000, the bank stays $7E
    lda #7
    ldx #$FFFC
    ldy #$4200
    MOVE $54, $7E, $7F
    jsr state
    ; 8-bit index registers: X and Y wrap within the page
    sep #$10
    .i8
    lda #7
    ldx #$FC
    ldy #$F8
    MOVE $54, $7E, $7F
    jsr state
    lda #7
    ldx #$03
    ldy #$10
    MOVE $44, $7E, $7F
    jsr state
    rep #$10
    .i16
    ; emulation mode
    sec
    xce
    .a8
    .i8
    lda #$00
    xba
    lda #$05
    ldx #$20
    ldy #$A0
    MOVE $54, $7F, $7F
    clc
    xce
    rep #$30
    .a16
    .i16
    jsr state
    jml finish

.include "header.inc"
