; Sprites: sixteen of the 128 (spread from 0 to 127, a small and a large one in each of eight
; bands), of the eight palettes, both flips and the four priorities, over a BG1 of low priority
; (sprites of priorities 0 and 1 behind its tiles, 2 and 3 in front); one off the left edge
; (X bit 8), one running off the right. Every 8 frames $2101 takes the next size pair, every 64
; frames the next name gap: the second name table moves over three sets of tiles and, with the
; last gap, onto BG1's map. From frame 300 the first sprite rotates ($2103 bit 7).

.include "snes.inc"
.include "picture.inc"
.include "tiles.inc"

.segment "CODE"
main:
    sep #$20
    .a8
    rep #$10
    .i16
    load_cgram 0, palette, 512
    load_vram $1000, tiles4, tiles4_end - tiles4
    load_vram $0000, map1, 2048
    load_vram $4000, names_a, 8192
    load_vram $5000, names_b, 8192
    load_vram $6000, names_c, 8192
    load_vram $7000, names_a, 8192
    load_oam oam
    lda #$01
    sta BGMODE_
    stz BG1SC
    lda #$01
    sta BG12NBA
    lda #$02
    sta OBSEL
    lda #$11
    sta TM
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    inc frame
    lda frame
    ; size pair from bits 3-5, name gap from bits 6-7, name base 2
    and #$00F8
    asl a
    asl a
    pha
    and #$00E0
    sta 0
    pla
    xba
    and #$0003
    asl a
    asl a
    asl a
    ora 0
    ora #$0002
    sep #$20
    .a8
    sta OBSEL
    rep #$20
    .a16
    lda frame
    cmp #300
    bcc :+
    sep #$20
    .a8
    lda #$12                 ; sprite 9 first
    sta OAMADDL
    lda #$80
    sta OAMADDH
    rep #$20
    .a16
:   pla
    rti

.segment "RODATA"
map1:
    .repeat 1024, i
        .word (1 + (i & 1) * 3) | (((i >> 5) & 7) << 10)
    .endrepeat

; The sixteen sprites shown, i = 8j + (j mod 8) for j = 0..15: in band b = j / 2 (28 lines apart)
; a small one (j even) of priority b mod 4 and a large one (j odd) of priority 3, palette j mod 8,
; flips b mod 4, tile 16 (5j mod 8) + 7j mod 16 of the first name table (j even) or the second (j
; odd), so that wide ones run past a table's right edge, never past its bottom. Band 0's small
; sprite lies half off the left edge (X bit 8), band 7's large one runs off the right edge. The
; large ones overlap, which sprite rotation reorders; sprites that overlap share a priority (of
; two with different priorities the SNES shows the first in OAM, the GBA the one of higher
; priority). The others wait below the picture.
oam:
    .byte 244, 6, 0, $00    ; sprite 0
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 112, 6, 87, $33    ; sprite 9, large
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 64, 34, 46, $54    ; sprite 18
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 125, 34, 117, $77    ; sprite 27, large
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 16, 62, 76, $A8    ; sprite 36
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 138, 62, 19, $BB    ; sprite 45, large
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 64, 90, 106, $FC    ; sprite 54
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 151, 90, 49, $FF    ; sprite 63, large
    .byte 16, 118, 8, $00    ; sprite 64
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 164, 118, 95, $33    ; sprite 73, large
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 64, 146, 38, $54    ; sprite 82
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 177, 146, 125, $77    ; sprite 91, large
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 16, 174, 68, $A8    ; sprite 100
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 190, 174, 27, $BB    ; sprite 109, large
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 64, 202, 98, $FC    ; sprite 118
    .repeat 8
        .byte 0, 224, 0, 0
    .endrepeat
    .byte 232, 202, 57, $FF    ; sprite 127, large
    ; the high table: X bit 8 and the large bit, four sprites a byte
    .byte $01, $00, $08, $00, $00, $00, $80, $00
    .byte $00, $00, $00, $08, $00, $00, $00, $80
    .byte $00, $00, $08, $00, $00, $00, $80, $00
    .byte $00, $00, $00, $08, $00, $00, $00, $80

; Three sets of 256 sprite tiles: pixel (column, row) of tile t in group g is colour
; (column + 2 row + t + 5 g) mod 16 (0 transparent).
.macro name_plane row, tile, group, plane
    .local bits
    bits .set 0
    .repeat 8, column
        bits .set bits | ((((column + (row) * 2 + (tile) + (group) * 5) & 15) >> (plane)) & 1) << (7 - column)
    .endrepeat
    .byte bits
.endmacro
.macro names group
    .repeat 256, tile
        .repeat 8, row
            name_plane row, tile, group, 0
            name_plane row, tile, group, 1
        .endrepeat
        .repeat 8, row
            name_plane row, tile, group, 2
            name_plane row, tile, group, 3
        .endrepeat
    .endrepeat
.endmacro

.segment "BANK1"
names_a: names 0
.segment "BANK2"
names_b: names 1
.segment "BANK3"
names_c: names 2

.include "header.inc"
