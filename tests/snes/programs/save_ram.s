; Save RAM as the header declares it (8 KiB, battery), in LoROM ($70-$7D and $F0-$FF, $0000-$7FFF)
; or HiROM ($20-$3F and $A0-$BF, $6000-$7FFF): writes through one bank, reads back through the
; others and through the mirrors of a save RAM smaller than its window, and the save RAM itself
; (the judge's and the machine's) compared as a whole.

.include "snes.inc"

HEADER_TYPE = $02
HEADER_RAM_SIZE = $03        ; 8 KiB

.ifdef HIROM
HEADER_MAP = $21
SRAM_A = $206000             ; bank $20
SRAM_B = $3F6000
SRAM_C = $A06000
SRAM_D = $BF7FFF
.else
SRAM_A = $700000
SRAM_B = $7D0000
SRAM_C = $F00000
SRAM_D = $FF7FFF
.endif

.segment "CODE"

main:
    sep #$20
    .a8
    rep #$10
    .i16
    ; a pattern over all 8 KiB through the first bank
    ldx #$0000
:   txa
    eor #$A5
    sta f:SRAM_A,x
    inx
    cpx #$2000
    bne :-
    ; marks through the other banks
    lda #$11
    sta f:SRAM_B + $10
    lda #$22
    sta f:SRAM_C + $20
    lda #$33
    sta f:SRAM_D
    ; reads through each bank, and past the 8 KiB (the mirror)
    ldx #$0000
:   lda f:SRAM_A,x
    jsr emit8
    lda f:SRAM_B,x
    jsr emit8
    lda f:SRAM_C,x
    jsr emit8
    inx
    cpx #$0040
    bne :-
    lda f:SRAM_A + $1FFF
    jsr emit8
.ifdef HIROM
    ; HiROM's window is 8 KiB: the next bank is the same save RAM
    lda f:SRAM_A + $10000
    jsr emit8
.else
    ; LoROM's window is 32 KiB: $2000 on mirrors the 8 KiB
    lda f:SRAM_A + $2000
    jsr emit8
    lda f:SRAM_A + $6010
    jsr emit8
.endif
    rep #$30
    jml finish

.include "header.inc"
