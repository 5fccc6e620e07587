; Windows: mode 1's BG1, BG2 and sprites. Window 1 hides BG1 inside it, window 2 hides BG2
; outside it (inverted), the sprites hide in either (OR). Each frame moves the windows' edges, one
; inside the other, one empty or the two apart: where two windows overlap only in part and the
; layers need all four kinds of pixel told apart (in either, in both, in neither), the GBA's
; three regions cannot show it.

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
    load_vram $6000, tiles4, tiles4_end - tiles4
    load_vram $0000, map1, 2048
    load_vram $0400, map2, 2048
    load_oam oam
    lda #$01
    sta BGMODE_
    stz BG1SC
    lda #$04
    sta BG2SC
    lda #$22
    sta BG12NBA
    lda #$03
    sta OBSEL
    lda #$13
    sta TM
    sta TMW
    lda #$C2                 ; BG1: window 1; BG2: window 2 inverted
    sta W12SEL
    lda #$0A                 ; sprites: windows 1 and 2
    sta WOBJSEL
    stz WOBJLOG              ; OR
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    phx
    inc frame
    lda frame
    cmp #200
    bcc :+
    lda #199
:   asl a
    asl a
    tax
    sep #$20
    .a8
    lda f:edges,x
    sta WH0
    lda f:edges + 1,x
    sta WH1
    lda f:edges + 2,x
    sta WH2
    lda f:edges + 3,x
    sta WH3
    rep #$20
    .a16
    plx
    pla
    rti

.segment "RODATA"
; Per frame: window 1's left and right edge, window 2's. Frames 0-79: window 1 inside window 2
; and moving; 80-99: window 2 inside window 1; 100-119: window 1 empty (its left edge past its
; right); 120-199: the two apart.
edges:
    .byte 60, 120, 30, 225
    .byte 60, 120, 30, 225
    .byte 61, 121, 30, 225
    .byte 61, 121, 30, 225
    .byte 62, 122, 30, 225
    .byte 62, 122, 30, 225
    .byte 63, 123, 30, 225
    .byte 63, 123, 30, 225
    .byte 64, 124, 30, 225
    .byte 64, 124, 30, 225
    .byte 65, 125, 30, 225
    .byte 65, 125, 30, 225
    .byte 66, 126, 30, 225
    .byte 66, 126, 30, 225
    .byte 67, 127, 30, 225
    .byte 67, 127, 30, 225
    .byte 68, 128, 30, 225
    .byte 68, 128, 30, 225
    .byte 69, 129, 30, 225
    .byte 69, 129, 30, 225
    .byte 70, 130, 30, 225
    .byte 70, 130, 30, 225
    .byte 71, 131, 30, 225
    .byte 71, 131, 30, 225
    .byte 72, 132, 30, 225
    .byte 72, 132, 30, 225
    .byte 73, 133, 30, 225
    .byte 73, 133, 30, 225
    .byte 74, 134, 30, 225
    .byte 74, 134, 30, 225
    .byte 75, 135, 30, 225
    .byte 75, 135, 30, 225
    .byte 76, 136, 30, 225
    .byte 76, 136, 30, 225
    .byte 77, 137, 30, 225
    .byte 77, 137, 30, 225
    .byte 78, 138, 30, 225
    .byte 78, 138, 30, 225
    .byte 79, 139, 30, 225
    .byte 79, 139, 30, 225
    .byte 80, 140, 30, 225
    .byte 80, 140, 30, 225
    .byte 81, 141, 30, 225
    .byte 81, 141, 30, 225
    .byte 82, 142, 30, 225
    .byte 82, 142, 30, 225
    .byte 83, 143, 30, 225
    .byte 83, 143, 30, 225
    .byte 84, 144, 30, 225
    .byte 84, 144, 30, 225
    .byte 85, 145, 30, 225
    .byte 85, 145, 30, 225
    .byte 86, 146, 30, 225
    .byte 86, 146, 30, 225
    .byte 87, 147, 30, 225
    .byte 87, 147, 30, 225
    .byte 88, 148, 30, 225
    .byte 88, 148, 30, 225
    .byte 89, 149, 30, 225
    .byte 89, 149, 30, 225
    .byte 90, 150, 30, 225
    .byte 90, 150, 30, 225
    .byte 91, 151, 30, 225
    .byte 91, 151, 30, 225
    .byte 92, 152, 30, 225
    .byte 92, 152, 30, 225
    .byte 93, 153, 30, 225
    .byte 93, 153, 30, 225
    .byte 94, 154, 30, 225
    .byte 94, 154, 30, 225
    .byte 95, 155, 30, 225
    .byte 95, 155, 30, 225
    .byte 96, 156, 30, 225
    .byte 96, 156, 30, 225
    .byte 97, 157, 30, 225
    .byte 97, 157, 30, 225
    .byte 98, 158, 30, 225
    .byte 98, 158, 30, 225
    .byte 99, 159, 30, 225
    .byte 99, 159, 30, 225
    .byte 10, 240, 100, 140
    .byte 10, 240, 101, 141
    .byte 10, 240, 102, 142
    .byte 10, 240, 103, 143
    .byte 10, 240, 104, 144
    .byte 10, 240, 105, 145
    .byte 10, 240, 106, 146
    .byte 10, 240, 107, 147
    .byte 10, 240, 108, 148
    .byte 10, 240, 109, 149
    .byte 10, 240, 110, 150
    .byte 10, 240, 111, 151
    .byte 10, 240, 112, 152
    .byte 10, 240, 113, 153
    .byte 10, 240, 114, 154
    .byte 10, 240, 115, 155
    .byte 10, 240, 116, 156
    .byte 10, 240, 117, 157
    .byte 10, 240, 118, 158
    .byte 10, 240, 119, 159
    .byte 200, 100, 40, 160
    .byte 200, 100, 42, 160
    .byte 200, 100, 44, 160
    .byte 200, 100, 46, 160
    .byte 200, 100, 48, 160
    .byte 200, 100, 50, 160
    .byte 200, 100, 52, 160
    .byte 200, 100, 54, 160
    .byte 200, 100, 56, 160
    .byte 200, 100, 58, 160
    .byte 200, 100, 60, 160
    .byte 200, 100, 62, 160
    .byte 200, 100, 64, 160
    .byte 200, 100, 66, 160
    .byte 200, 100, 68, 160
    .byte 200, 100, 70, 160
    .byte 200, 100, 72, 160
    .byte 200, 100, 74, 160
    .byte 200, 100, 76, 160
    .byte 200, 100, 78, 160
    .byte 10, 60, 150, 200
    .byte 10, 60, 150, 200
    .byte 11, 61, 150, 200
    .byte 11, 61, 150, 200
    .byte 12, 62, 150, 201
    .byte 12, 62, 150, 201
    .byte 13, 63, 150, 201
    .byte 13, 63, 150, 201
    .byte 14, 64, 150, 202
    .byte 14, 64, 150, 202
    .byte 15, 65, 150, 202
    .byte 15, 65, 150, 202
    .byte 16, 66, 150, 203
    .byte 16, 66, 150, 203
    .byte 17, 67, 150, 203
    .byte 17, 67, 150, 203
    .byte 18, 68, 150, 204
    .byte 18, 68, 150, 204
    .byte 19, 69, 150, 204
    .byte 19, 69, 150, 204
    .byte 20, 70, 150, 205
    .byte 20, 70, 150, 205
    .byte 21, 71, 150, 205
    .byte 21, 71, 150, 205
    .byte 22, 72, 150, 206
    .byte 22, 72, 150, 206
    .byte 23, 73, 150, 206
    .byte 23, 73, 150, 206
    .byte 24, 74, 150, 207
    .byte 24, 74, 150, 207
    .byte 25, 75, 150, 207
    .byte 25, 75, 150, 207
    .byte 26, 76, 150, 208
    .byte 26, 76, 150, 208
    .byte 27, 77, 150, 208
    .byte 27, 77, 150, 208
    .byte 28, 78, 150, 209
    .byte 28, 78, 150, 209
    .byte 29, 79, 150, 209
    .byte 29, 79, 150, 209
    .byte 30, 80, 150, 210
    .byte 30, 80, 150, 210
    .byte 31, 81, 150, 210
    .byte 31, 81, 150, 210
    .byte 32, 82, 150, 211
    .byte 32, 82, 150, 211
    .byte 33, 83, 150, 211
    .byte 33, 83, 150, 211
    .byte 34, 84, 150, 212
    .byte 34, 84, 150, 212
    .byte 35, 85, 150, 212
    .byte 35, 85, 150, 212
    .byte 36, 86, 150, 213
    .byte 36, 86, 150, 213
    .byte 37, 87, 150, 213
    .byte 37, 87, 150, 213
    .byte 38, 88, 150, 214
    .byte 38, 88, 150, 214
    .byte 39, 89, 150, 214
    .byte 39, 89, 150, 214
    .byte 40, 90, 150, 215
    .byte 40, 90, 150, 215
    .byte 41, 91, 150, 215
    .byte 41, 91, 150, 215
    .byte 42, 92, 150, 216
    .byte 42, 92, 150, 216
    .byte 43, 93, 150, 216
    .byte 43, 93, 150, 216
    .byte 44, 94, 150, 217
    .byte 44, 94, 150, 217
    .byte 45, 95, 150, 217
    .byte 45, 95, 150, 217
    .byte 46, 96, 150, 218
    .byte 46, 96, 150, 218
    .byte 47, 97, 150, 218
    .byte 47, 97, 150, 218
    .byte 48, 98, 150, 219
    .byte 48, 98, 150, 219
    .byte 49, 99, 150, 219
    .byte 49, 99, 150, 219
map1:
    .repeat 1024, i
        .word (1 + ((i >> 5) & 1)) | (((i >> 1) & 7) << 10)
    .endrepeat
map2:
    .repeat 1024, i
        .word 3 | (((i >> 3) & 7) << 10)
    .endrepeat
oam:
    .byte 30, 60, 2, $30,  90, 90, 2, $32,  150, 70, 2, $34,  210, 110, 2, $36
    .repeat 124
        .byte 0, 224, 0, 0
    .endrepeat
    .byte $AA
    .repeat 31
        .byte 0
    .endrepeat

.include "header.inc"
