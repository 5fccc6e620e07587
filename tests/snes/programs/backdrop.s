; A picture of one colour: the backdrop (colour 0) at full brightness, for the judge's frames.

.include "snes.inc"

.segment "CODE"
main:
    sep #$20
    .a8
    stz CGADD
    lda #<BACKDROP
    sta CGDATA
    lda #>BACKDROP
    sta CGDATA
    .ifdef SETINI_VALUE
    lda #SETINI_VALUE
    sta $2133
    .endif
    lda #$8F
    sta finish_display
    jml finish

BACKDROP = $5A1F                 ; red 31, green 16, blue 22

.include "header.inc"
