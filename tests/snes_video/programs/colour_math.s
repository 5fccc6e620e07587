; Colour math as the GBA blends: mode 1 with BG3 in front of everything ($2105 bit 3) on the main
; screen, and BG1, BG2 and the sprites on both screens, so that where BG3 shows, colour math
; ($2131 bit 2) adds what lies below it. Frames 0-99 add, 100-199 add halves. (Adding the fixed
; colour, and subtracting, the GBA approximates by brightening or darkening: not shown here.)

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
    load_vram $2000, tiles4, tiles4_end - tiles4
    load_vram $4000, tiles2, tiles2_end - tiles2
    load_vram $6000, tiles4, tiles4_end - tiles4
    load_vram $0000, map1, 2048
    load_vram $0400, map2, 2048
    load_vram $0800, map3, 2048
    load_oam oam
    lda #$09
    sta BGMODE_
    stz BG1SC
    lda #$04
    sta BG2SC
    lda #$08
    sta BG3SC
    lda #$22
    sta BG12NBA
    lda #$04
    sta BG34NBA
    lda #$03
    sta OBSEL
    lda #$17
    sta TM
    lda #$13
    sta TS
    lda #$E0                 ; the fixed colour black (a write of 0 sets no channel)
    sta COLDATA
    lda #$02                 ; colour math with the sub screen
    sta CGWSEL
    lda #$04                 ; on BG3, adding
    sta CGADSUB
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    inc frame
    lda frame
    write_twice BG3HOFS
    lsr a
    write_twice BG1VOFS
    sep #$20
    .a8
    lda frame
    cmp #100
    lda #$04
    bcc :+
    lda #$44                 ; halves
:   sta CGADSUB
    rep #$20
    .a16
    pla
    rti

.segment "RODATA"
map1:
    .repeat 1024, i
        .word (1 + ((i >> 5) & 1)) | (((i >> 1) & 7) << 10)
    .endrepeat
map2:
    .repeat 1024, i
        .word 3 | (((i >> 3) & 7) << 10)
    .endrepeat
map3:
    .repeat 1024, i
        .word ((i & 2) <> 0) * (1 + (i & 1) + ((i >> 5) & 1)) | ((((i >> 5) + i) & 7) << 10) | $2000
    .endrepeat
oam:
    .byte 40, 60, 2, $30,  100, 90, 2, $3A,  160, 70, 2, $34,  200, 110, 2, $3C
    .repeat 124
        .byte 0, 224, 0, 0
    .endrepeat
    .byte $AA
    .repeat 31
        .byte 0
    .endrepeat

.include "header.inc"
