; The joypad shown: twelve boxes, one a button (B, Y, Select, Start, Up, Down, Left, Right, A, X,
; L, R: bits 15 to 4 of $4218/$4219), each lit while its button is held. The NMI handler reads
; the auto joypad read's result and sets each box's colour.

.include "snes.inc"
.include "picture.inc"

.segment "CODE"
main:
    sep #$20
    .a8
    rep #$10
    .i16
    load_cgram 0, dim, 32
    load_vram $1000, boxes, boxes_end - boxes
    ; each box 2 x 2 tiles of its own (the rest of the map is tile 0, empty)
    lda #$80
    sta VMAIN
    ldx #$0000
:   rep #$20
    .a16
    txa
    asl a
    tay
    lda box_places,y
    sta VMADDL
    txa
    inc a
    sta VMDATAL
    sta VMDATAL
    lda box_places,y
    clc
    adc #32
    sta VMADDL
    txa
    inc a
    sta VMDATAL
    sta VMDATAL
    sep #$20
    .a8
    inx
    cpx #12
    bne :-
    lda #$01
    sta BGMODE_
    stz BG1SC
    lda #$01
    sta BG12NBA
    lda #$01
    sta TM
    lda #$81                 ; NMI and the auto joypad read
    sta NMITIMEN
    lda #$0F
    sta INIDISP
:   wai
    bra :-

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    phx
    sep #$20
    .a8
@start:
    lda HVBJOY               ; the auto joypad read begins just after the NMI: wait for it to
    lsr a                    ; begin and then to end (read early, $4218 is still shifting)
    bcc @start
@busy:
    lda HVBJOY
    lsr a
    bcs @busy
    rep #$20
    .a16
    lda JOY1L
    sta 0
    sep #$20
    .a8
    lda #1
    sta CGADD
    ldx #$0000               ; box k (4k into colours) shows bit 15 - k
@box:
    rep #$20
    .a16
    asl 0
    sep #$20
    .a8
    bcc @unlit
    lda f:colours + 2,x
    sta CGDATA
    lda f:colours + 3,x
    sta CGDATA
    bra @next
@unlit:
    lda f:colours,x
    sta CGDATA
    lda f:colours + 1,x
    sta CGDATA
@next:
    inx
    inx
    inx
    inx
    cpx #48
    bne @box
    rep #$30
    .a16
    .i16
    plx
    pla
    rti

.segment "RODATA"
; Colour 0 the backdrop; colours 1-12, the boxes, start dim.
dim:
    .word $0421
    .repeat 12, k
        .word ((k * 2 + 2) & 31) << 10 | 4 << 5 | 4
    .endrepeat
    .repeat 3
        .word 0
    .endrepeat
; Per box: its colour unlit and lit.
colours:
    .repeat 12, k
        .word ((k * 2 + 2) & 31) << 10 | 4 << 5 | 4
        .word ((k * 2 + 2) & 31) << 10 | 31 << 5 | 31
    .endrepeat

; Tile k (1-12): colour k with a frame of colour 0.
boxes:
    .res 32
    .repeat 12, k
        .repeat 2, plane_pair
            .repeat 8, row
                .repeat 2, half
                    .byte ((row > 0) && (row < 7)) * (((((k + 1) >> (plane_pair * 2 + half)) & 1)) * $7E)
                .endrepeat
            .endrepeat
        .endrepeat
    .endrepeat
boxes_end:

; Where each box's top left tile goes in the 32 x 32 map (row 32 + column), in the lines the GBA
; shows (32-191): the pad at the left, Select and Start in the middle, A, B, X and Y at the right,
; L and R above.
box_places:
    .word 534   ; B
    .word 434   ; Y
    .word 458   ; Select
    .word 462   ; Start
    .word 324   ; Up
    .word 516   ; Down
    .word 417   ; Left
    .word 423   ; Right
    .word 442   ; A
    .word 342   ; X
    .word 195   ; L
    .word 217   ; R

.include "header.inc"
