; HDMA over one frame: direct and indirect tables, line counts with and without the repeat flag
; (1 to 127 lines, and $80: 128 lines, but the repeat flag is the counter's bit 7, so only the
; first line transfers), a table that ends early, four channels at once
; (in channel order on each line), modes 0, 1, 2 and 3. The targets record every transfer: the WRAM
; port ($2180, whose address advances per byte), CGRAM ($2121/$2122 through mode 3) and VRAM
; ($2118/$2119 through mode 1, from units that lie in one ROM page and from one that runs from
; $00:FFFF over the bank's end to work RAM at $00:0000). After the frame the channel registers
; ($43x0-$43xA) are stored; then a second frame in which an indirect channel ends while it is
; the highest one running, and channels 0 and 1's registers are stored again.

.include "snes.inc"

.segment "CODE"

.macro WAIT_BLANK_START
:   lda HVBJOY
    bmi :-
:   lda HVBJOY
    bpl :-
.endmacro

main:
    sep #$20
    .a8
    rep #$10
    .i16
    ldx #$0000
    stx WMADDL
    lda #$7F
    sta WMADDH               ; the port writes from $7F:0000
    ; channel 0: direct, mode 0, into the port
    stz $4300
    lda #<WMDATA
    sta $4301
    ldx #.loword(table_direct)
    stx $4302
    lda #^table_direct
    sta $4304
    ; channel 1: indirect, mode 0, into the port
    lda #$40
    sta $4310
    lda #<WMDATA
    sta $4311
    ldx #.loword(table_indirect)
    stx $4312
    lda #^table_indirect
    sta $4314
    lda #^indirect_data
    sta $4317
    ; channel 2: direct, mode 2 (two bytes to the port), a table that ends early
    lda #$02
    sta $4320
    lda #<WMDATA
    sta $4321
    ldx #.loword(table_short)
    stx $4322
    lda #^table_short
    sta $4324
    ; channel 3: direct, mode 3 into $2121/$2122: a colour per line
    lda #$03
    sta $4330
    lda #<CGADD
    sta $4331
    ldx #.loword(table_colours)
    stx $4332
    lda #^table_colours
    sta $4334

    ; channel 4: indirect from bank $00, mode 1 into VRAM's word port
    lda #$80
    sta VMAIN                ; a step after the high byte
    ldx #$7000
    stx VMADDL
    lda #$41
    sta $4340
    lda #<VMDATAL
    sta $4341
    ldx #.loword(table_vram)
    stx $4342
    lda #^table_vram
    sta $4344
    stz $4347
    ldx #$C35A
    stx $0000                ; what the unit over the bank's end reads after $00:FFFF

    WAIT_BLANK_START
    lda #$1F
    sta HDMAEN
    WAIT_BLANK_START
    stz HDMAEN
    ldx #$0000
:   lda $4300,x
    jsr emit8
    inx
    cpx #$004B
    bne :-

    ; A second frame: channel 1, indirect, ends its table while it is the highest channel still
    ; running (channel 0's table runs on); then both channels' registers are stored again.
    ldx #.loword(table_long)
    stx $4302
    ldx #.loword(table_ends_highest)
    stx $4312
    WAIT_BLANK_START
    lda #$03
    sta HDMAEN
    WAIT_BLANK_START
    stz HDMAEN
    ldx #$0000
:   lda $4300,x
    jsr emit8
    inx
    cpx #$001B
    bne :-
    rep #$30
    jml finish

table_direct:
    .byte $02, $11           ; one transfer, then 2 lines
    .byte $83, $21, $22, $23 ; a transfer on each of 3 lines
    .byte $01, $31
    .byte $7F, $41           ; one transfer, 127 lines
    .byte $85, $51, $52, $53, $54, $55
    .byte $80                ; 128 lines, one transfer
    .repeat 128, i
        .byte $80 + i
    .endrepeat
    .byte $00

table_indirect:
    .byte $04
    .word .loword(indirect_data)
    .byte $82
    .word .loword(indirect_data + 1)
    .byte $90
    .word .loword(indirect_data + 3)
    .byte $00

indirect_data:
    .repeat 32, i
        .byte $E0 + i
    .endrepeat

table_long:                  ; 254 lines, one transfer each 127
    .byte $7F, $01
    .byte $7F, $02
    .byte $00

table_ends_highest:
    .byte $03
    .word .loword(indirect_data)
    .byte $00, $A0, $55      ; the end, and the bytes behind it

table_short:
    .byte $03, $61, $62
    .byte $82, $71, $72, $73, $74
    .byte $00

table_vram:                   ; runs to the frame's end
    .byte $02
    .word $FFFC              ; two lines from the reset vector's page
    .byte $81
    .word $FFFF              ; a unit over the bank's end
    .byte $7F
    .word $FFFE
    .byte $7F
    .word $FFFA
    .byte $00

table_colours:
    .byte $A0
    .repeat 32, i
        .byte i, i, $1F - i, i * 2
    .endrepeat
    .byte $00

.include "header.inc"
