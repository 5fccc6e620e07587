; 16 x 16 tiles and a 64 x 64 map in mode 1: BG1's entries are 16 x 16 tiles (four 8 x 8 tiles
; each, flipped as one) on a 32 x 32 map, BG2's are 8 x 8 on a 64 x 64 map whose four screens
; differ. Each frame scrolls both on, across their edges.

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
    load_vram $2000, tiles4, tiles4_end - tiles4       ; tiles 0-4
    load_vram $2100, tiles4, tiles4_end - tiles4       ; and again as 16-20
    load_vram $0000, map1, 2048
    load_vram $0800, map2, 8192
    lda #$11                 ; mode 1, BG1 with 16 x 16 tiles
    sta BGMODE_
    stz BG1SC                ; BG1: map at $0000, 32 x 32
    lda #$0B                 ; BG2: map at $0800, 64 x 64
    sta BG2SC
    lda #$22
    sta BG12NBA
    lda #$03
    sta TM
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    inc frame
    lda frame
    write_twice BG1VOFS
    asl a
    write_twice BG2HOFS
    clc
    adc frame
    write_twice BG1HOFS
    eor #$FFFF
    write_twice BG2VOFS
    pla
    rti

.segment "RODATA"
; BG1: 16 x 16 tiles 1-3 (tile 8 is blank: 8, 9, 24 and 25 are empty) with every palette and
; both flips.
map1:
    .repeat 1024, i
        .word (((i .mod 5) = 4) * 8 + ((i .mod 5) <> 4) * (1 + (i & 1) + ((i >> 5) & 1))) | (((i >> 1) & 7) << 10) | (((i >> 5) & 3) << 14)
    .endrepeat
; BG2: each of the four screens its own tiles and palettes.
map2:
    .repeat 4096, i
        .word (1 + ((i + (i >> 10)) & 3)) | ((((i >> 10) * 2 + ((i >> 5) & 1)) & 7) << 10) | (((i >> 2) & 1) << 14)
    .endrepeat

.include "header.inc"
