; Mode 1: BG1 and BG2 (4bpp) and BG3 (2bpp) with every palette, both flips and both priorities,
; and sprites of the four priorities between them. BG1's tiles carry both priorities (its right
; half in front of the sprites of priority 2), BG2's none, BG3's all; from frame 120 on, $2105
; bit 3 puts BG3 in front of everything. Each frame scrolls the layers on.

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
    load_vram $2000, tiles4, tiles4_end - tiles4      ; BG1/BG2 tiles
    load_vram $4000, tiles2, tiles2_end - tiles2      ; BG3 tiles
    load_vram $6000, sprite_tiles, sprite_tiles_end - sprite_tiles
    load_vram $0000, map1, 2048
    load_vram $0400, map2, 2048
    load_vram $0800, map3, 2048
    load_oam oam
    lda #$01
    sta BGMODE_
    stz BG1SC                ; maps at $0000, $0400, $0800, 32 x 32
    lda #$04
    sta BG2SC
    lda #$08
    sta BG3SC
    lda #$22
    sta BG12NBA
    lda #$04
    sta BG34NBA
    lda #$03                 ; sprites from $6000, 8 x 8 and 16 x 16
    sta OBSEL
    .ifndef TM_VALUE
    TM_VALUE = $17
    .endif
    lda #TM_VALUE
    sta TM
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    inc frame
    lda frame
    write_twice BG2HOFS
    lsr a
    write_twice BG1VOFS
    eor #$FFFF
    write_twice BG3HOFS
    lda frame
    sep #$20
    .a8
    cmp #120
    lda #$01
    bcc :+
    lda #$09
:   sta BGMODE_
    rep #$20
    .a16
    pla
    rti

.segment "RODATA"
; BG1: F and gradient tiles in the eight palettes, flipped by row; the right half has priority.
map1:
    .repeat 1024, i
        .word (1 + (((i & 31) + (i >> 5)) & 1)) | (((i >> 2) & 7) << 10) | ((i & 16) << 9) | (((i >> 6) & 3) << 14)
    .endrepeat
; BG2: checkerboards and corners, every fourth row empty.
map2:
    .repeat 1024, i
        .word ((((i >> 5) & 3) <> 3) * (3 + ((i >> 1) & 1))) | (((i >> 3) & 7) << 10) | (((i >> 5) & 3) << 14)
    .endrepeat
; BG3: a band of boxes, Fs and stripes in rows 4-9 and 18-21, every palette, all with priority.
map3:
    .repeat 1024, i
        .word ((((i >> 5) >= 4 && (i >> 5) <= 9) || ((i >> 5) >= 18 && (i >> 5) <= 21)) && (i & 3) <> 3) * (1 + (i & 3) .mod 3) | ((((i >> 5) + i) & 7) << 10) | $2000 | ((i & 4) << 12)
    .endrepeat

; Sprite tiles 0, 1, 16, 17: a 16 x 16 sprite of four different quarters.
sprite_tiles:
    tile4 $FFFFFF00, $F0000000, $F0000000, $EEEE0000, $E0000000, $D0000000, $D0000000, $00000000
    tile4 $12345678, $23456789, $3456789A, $456789AB, $56789ABC, $6789ABCD, $789ABCDE, $89ABCDEF
    .res 14 * 32
    tile4 $99999999, $9AAAAAAA, $9ABBBBBB, $9ABCCCCC, $9ABCDDDD, $9ABCDEEE, $9ABCDEFF, $9ABCDEF7
    tile4 $30303030, $03030303, $30303030, $03030303, $50505050, $05050505, $50505050, $05050505
sprite_tiles_end:

; Sprites: two of each priority, palettes 0-7, flips, one half off the left edge and one
; wrapping at the right; the rest below the picture.
oam:
    .byte 40, 40, 0, $00,   56, 48, 0, $42
    .byte 80, 60, 0, $14,   96, 68, 0, $96
    .byte 120, 80, 0, $28,  136, 88, 0, $6A
    .byte 160, 100, 0, $3C, 248, 110, 0, $3E
    .byte 248, 130, 0, $30
    .repeat 119
        .byte 0, 240, 0, 0
    .endrepeat
    .byte $AA, $AA, $AA, $AA ; sprites 0-15 large (16 x 16)
    .byte $03                ; sprite 16: x bit 8, large: x = -8
    .repeat 27
        .byte 0
    .endrepeat

.include "header.inc"
