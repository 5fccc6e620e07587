; Modes 2 to 6 (MODE, set when assembled): the mode's two layers, BG1 and BG2, with palettes,
; flips and priorities, scrolling each frame; the offset-per-tile table of modes 2, 4 and 6 left
; empty (no column moves). Mode 3's BG1 has 8bpp tiles and turns mosaic on from frame 100; modes 5
; and 6 are hi-res (16-pixel tiles, of which the GBA shows the main screen's columns); mode 2 is
; interlaced from frame 100.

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
    load_vram $2000, tiles4, tiles4_end - tiles4       ; BG1 (4bpp) at $2000
    .if MODE = 3 || MODE = 4
    load_vram $2000, tiles8, tiles8_end - tiles8       ; BG1 (8bpp)
    .endif
    .if MODE = 4 || MODE = 5
    load_vram $5000, tiles2, tiles2_end - tiles2       ; BG2 (2bpp) at $5000
    .else
    load_vram $5000, tiles4, tiles4_end - tiles4       ; BG2 (4bpp) at $5000
    .endif
    load_vram $0000, map1, 2048
    load_vram $0400, map2, 2048
    lda #MODE
    sta BGMODE_
    stz BG1SC
    lda #$04
    sta BG2SC
    lda #$08                 ; the offset-per-tile table (empty) at $0800
    sta BG3SC
    lda #$52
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
    lsr a
    write_twice BG2HOFS
    write_twice BG1HOFS
    sep #$20
    .a8
    lda frame + 1
    bne :+
    lda frame
    cmp #100
    bcc :++
:   .if MODE = 3
    lda frame
    lsr a
    lsr a
    lsr a
    and #$03
    tax
    lda f:mosaic_sizes,x     ; BG1 mosaic, 1, 2, 4 and 8 pixels in turn, 8 frames each
    sta MOSAIC
    .endif
    .if MODE = 2
    lda #$01                 ; interlace: each field shows the same lines
    sta SETINI
    .endif
:   rep #$20
    .a16
    pla
    rti

.segment "RODATA"
; $2106 for BG1 with blocks of 1, 2, 4 and 8 pixels: the GBA's mosaic counts its blocks from its
; own screen's corner, which lies on the SNES's block edges for these sizes (the window starts at
; column 8 and line 32).
mosaic_sizes:
    .byte $01, $11, $31, $71
map1:
    .repeat 1024, i
        .word ((((i >> 5) .mod 3) <> 2) * (1 + ((i + (i >> 5)) & 1))) | (((i >> 2) & 7) << 10) | (((i >> 6) & 3) << 14) | ((i & 16) << 9)
    .endrepeat
map2:
    .repeat 1024, i
        .word (3 + ((i >> 1) & 1)) | (((i >> 3) & 7) << 10) | (((i >> 5) & 1) << 14)
    .endrepeat

; 8bpp tiles: blank, then pixel (column, row) of tile t is colour 16 (column + t) + 2 row + 1.
.macro tile8_plane row, tile, plane
    .local bits
    bits .set 0
    .repeat 8, column
        bits .set bits | ((((((column + (tile)) * 16 + (row) * 2 + 1) & 255) >> (plane)) & 1) << (7 - column))
    .endrepeat
    .byte bits
.endmacro
tiles8:
    .res 64
    .repeat 4, tile
        .repeat 4, pair
            .repeat 8, row
                tile8_plane row, tile, pair * 2
                tile8_plane row, tile, pair * 2 + 1
            .endrepeat
        .endrepeat
    .endrepeat
tiles8_end:

.include "header.inc"
