; Brightness: mode 1's three layers and sprites at brightness (frame / 4) mod 16, and every 64
; frames four frames of forced blank.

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
    load_vram $0000, map1, 2048
    load_vram $0800, map3, 2048
    lda #$01
    sta BGMODE_
    stz BG1SC
    lda #$08
    sta BG3SC
    lda #$02
    sta BG12NBA
    lda #$04
    sta BG34NBA
    lda #$05
    sta TM
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    inc frame
    lda frame
    lsr a
    lsr a
    and #$000F
    sta 0
    lda frame
    and #$003C
    cmp #$003C               ; frames 60-63 of every 64: forced blank
    bne :+
    lda #$0080
    tsb 0
:   sep #$20
    .a8
    lda 0
    sta INIDISP
    rep #$20
    .a16
    pla
    rti

.segment "RODATA"
map1:
    .repeat 1024, i
        .word (1 + ((i + (i >> 5)) & 1)) | (((i >> 2) & 7) << 10)
    .endrepeat
map3:
    .repeat 1024, i
        .word ((i & 3) = 0) * 3 | (((i >> 5) & 7) << 10)
    .endrepeat

.include "header.inc"
