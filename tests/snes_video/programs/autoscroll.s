; A still picture whose every line has its own colour (mode 3, BG1 of 8bpp tiles: line y shows
; colour y + 1), and values in work RAM that move each frame, for the autoscroll settings to
; follow: $7E:0100 a byte counting up by 3, $7E:0102 a signed word counting down by 5 from 200,
; $7E:0104 a signed word counting up by 2 from -100.

.include "snes.inc"
.include "picture.inc"

.segment "CODE"
main:
    sep #$20
    .a8
    rep #$10
    .i16
    load_cgram 0, colours, 512
    load_vram $1000, line_tiles, line_tiles_end - line_tiles
    load_vram $0000, map, 2048
    lda #$03
    sta BGMODE_
    stz BG1SC
    lda #$01
    sta BG12NBA
    lda #$01
    sta TM
    rep #$20
    .a16
    lda #200
    sta $0102
    lda #.loword(-100)
    sta $0104
    sep #$20
    .a8
    stz $0100
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    inc frame
    sep #$20
    .a8
    lda $0100
    clc
    adc #3
    sta $0100
    rep #$20
    .a16
    lda $0102
    sec
    sbc #5
    sta $0102
    lda $0104
    clc
    adc #2
    sta $0104
    pla
    rti

.segment "RODATA"
; 256 colours, each its own: red i mod 32, green 4 (i / 32), blue 31 - i mod 32.
colours:
    .repeat 256, i
        .word (i & 31) | ((i >> 5) << 7) | ((31 - (i & 31)) << 10)
    .endrepeat

; Tile t (0-27): row r all colour 8t + r + 1, the left half and the right half apart by 0 and 32.
.macro line_plane row, tile, plane
    .local bits
    bits .set 0
    .repeat 8, column
        bits .set bits | ((((((tile) * 8 + (row) + 1 + (column >= 4) * 32) & 255) >> (plane)) & 1) << (7 - column))
    .endrepeat
    .byte bits
.endmacro
line_tiles:
    .repeat 28, tile
        .repeat 4, pair
            .repeat 8, row
                line_plane row, tile, pair * 2
                line_plane row, tile, pair * 2 + 1
            .endrepeat
        .endrepeat
    .endrepeat
line_tiles_end:

; Map row r is tile r (0 below the 28th).
map:
    .repeat 1024, i
        .word ((i >> 5) < 28) * (i >> 5)
    .endrepeat

.include "header.inc"
