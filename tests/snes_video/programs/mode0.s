; Mode 0: four 2bpp layers, each with its own 32 colours in eight palettes, both flips, BG1 and
; BG3 with the priority bit and BG2 and BG4 without, over sprites of the four priorities. Each
; frame scrolls every layer its own way.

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
    load_vram $1000, tiles2, tiles2_end - tiles2
    load_vram $2000, tiles2, tiles2_end - tiles2
    load_vram $3000, tiles2, tiles2_end - tiles2
    load_vram $5000, tiles2, tiles2_end - tiles2
    load_vram $0000, map1, 2048
    load_vram $0400, map2, 2048
    load_vram $0800, map3, 2048
    load_vram $0C00, map4, 2048
    load_vram $6000, sprite_tiles, sprite_tiles_end - sprite_tiles
    load_oam oam
    stz BGMODE_
    stz BG1SC
    lda #$04
    sta BG2SC
    lda #$08
    sta BG3SC
    lda #$0C
    sta BG4SC
    lda #$21
    sta BG12NBA
    lda #$53
    sta BG34NBA
    lda #$03
    sta OBSEL
    lda #$1F
    sta TM
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    inc frame
    lda frame
    write_twice BG1HOFS
    write_twice BG2VOFS
    eor #$FFFF
    write_twice BG3HOFS
    write_twice BG4VOFS
    lsr a
    write_twice BG4HOFS
    pla
    rti

.segment "RODATA"
; Each layer fills its own cells of a pattern, so that the ones behind show through.
map1:
    .repeat 1024, i
        .word (((i .mod 3) = 0) * (1 + (i >> 5) .mod 3)) | (((i >> 1) & 7) << 10) | $2000 | (((i >> 5) & 1) << 14)
    .endrepeat
map2:
    .repeat 1024, i
        .word (((i .mod 3) = 1 && (i & 32) = 0) * 3) | (((i >> 2) & 7) << 10) | (((i >> 6) & 1) << 15)
    .endrepeat
map3:
    .repeat 1024, i
        .word (((i .mod 5) < 2) * (1 + (i & 1))) | ((i & 7) << 10) | $2000 | (((i >> 5) & 3) << 14)
    .endrepeat
map4:
    .repeat 1024, i
        .word (2 + ((i >> 5) & 1)) | ((((i >> 5) + i) & 7) << 10) | (((i >> 3) & 1) << 14)
    .endrepeat

sprite_tiles:
    tile4 $FFFFFF00, $F0000000, $F0000000, $EEEE0000, $E0000000, $D0000000, $D0000000, $00000000
    tile4 $12345678, $23456789, $3456789A, $456789AB, $56789ABC, $6789ABCD, $789ABCDE, $89ABCDEF
    .res 14 * 32
    tile4 $99999999, $9AAAAAAA, $9ABBBBBB, $9ABCCCCC, $9ABCDDDD, $9ABCDEEE, $9ABCDEFF, $9ABCDEF7
    tile4 $30303030, $03030303, $30303030, $03030303, $50505050, $05050505, $50505050, $05050505
sprite_tiles_end:

oam:
    .byte 30, 50, 0, $00,   70, 58, 0, $12
    .byte 110, 66, 0, $24,  150, 74, 0, $36
    .byte 190, 82, 0, $78,  60, 110, 0, $5A
    .byte 120, 120, 0, $AC, 200, 130, 0, $3E
    .repeat 120
        .byte 0, 240, 0, 0
    .endrepeat
    .byte $AA, $AA
    .repeat 30
        .byte 0
    .endrepeat

.include "header.inc"
