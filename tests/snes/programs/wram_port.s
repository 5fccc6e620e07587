; The WRAM port: $2181-$2183 set a 17-bit address ($2183 bit 0 only), $2180 writes and reads
; there and steps it by one, the address wraps from $1FFFF to $00000, and a write to one address
; register keeps the other two.

.include "snes.inc"

.segment "CODE"

.macro PORT_AT address
    lda #<(address)
    sta WMADDL
    lda #>(address)
    sta WMADDM
    lda #^(address)
    sta WMADDH
.endmacro

main:
    sep #$20
    .a8
    rep #$10
    .i16
    ; 16 bytes written at $5000
    PORT_AT $005000
    ldx #$0000
:   txa
    ora #$40
    sta WMDATA
    inx
    cpx #16
    bne :-
    ; across the end of WRAM: $1FFFC-$1FFFF, then $00000-$00003 ($7E:0000 on)
    PORT_AT $01FFFC
    ldx #$0000
:   txa
    ora #$80
    sta WMDATA
    inx
    cpx #8
    bne :-
    ; $2183 = $FF is bank 1; then only the low byte changes: $1_5010, then $1_5020
    lda #$10
    sta WMADDL
    lda #$50
    sta WMADDM
    lda #$FF
    sta WMADDH
    lda #$C1
    sta WMDATA
    lda #$20
    sta WMADDL
    lda #$C2
    sta WMDATA
    ; reads step the address too: read back $5000-$500F and what follows
    PORT_AT $005000
    ldx #$0000
:   lda WMDATA
    jsr emit8
    inx
    cpx #20
    bne :-
    ; a write after reads goes where the reads stopped: $5014
    lda #$C3
    sta WMDATA
    ; read across the end of WRAM
    PORT_AT $01FFFE
    ldx #$0000
:   lda WMDATA
    jsr emit8
    inx
    cpx #4
    bne :-
    rep #$30
    jml finish

.include "header.inc"
