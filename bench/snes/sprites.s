; Many sprites moving every frame: all 128, 16 x 16, each with its own step, bouncing off the
; edges; the main loop moves them in a work RAM copy of OAM after each wait, and the NMI handler
; moves the copy into OAM by DMA. Over a mode 1 picture.

.include "snes.inc"
.include "picture.inc"
.include "bench.inc"

.segment "BSS"
shadow: .res 544                 ; OAM as the next blank writes it
steps: .res 256                  ; per sprite: X step, Y step

.segment "CODE"

; Moves each sprite by its steps, turning a step round at an edge.
move_sprites:
    rep #$10
    .i16
    sep #$20
    .a8
    ldx #0
    ldy #0
move:
    lda shadow,x                 ; X
    clc
    adc steps,y
    cmp #240
    bcc :+
    lda steps,y
    eor #$FF
    inc a
    sta steps,y
    lda shadow,x
:   sta shadow,x
    lda shadow + 1,x             ; Y
    clc
    adc steps + 1,y
    cmp #208
    bcc :+
    lda steps + 1,y
    eor #$FF
    inc a
    sta steps + 1,y
    lda shadow + 1,x
:   sta shadow + 1,x
    inx
    inx
    inx
    inx
    iny
    iny
    cpx #512
    bne move
    rts

main:
    sep #$20
    .a8
    rep #$10
    .i16
    jsr bench_picture
    load_vram $6000, tiles4, tiles4_end - tiles4
    lda #$03                     ; sprites 8 x 8 and 16 x 16, names at $6000
    sta OBSEL
    ; sprite i at (29 i mod 256 below 240, 13 i mod 256 below 208), tile 2 i mod 16, palette i
    ; mod 8
    ldx #0
    ldy #0
:   tya
    sta 0
    asl a
    asl a
    asl a
    asl a
    asl a
    sec
    sbc 0
    sbc 0
    sbc 0                        ; 29 i mod 256
    cmp #240
    bcc :+
    sbc #240
:   sta shadow,x
    tya
    asl a
    asl a
    asl a
    asl a
    sec
    sbc 0
    sbc 0
    sbc 0                        ; 13 i mod 256
    cmp #208
    bcc :+
    sbc #208
:   sta shadow + 1,x
    tya
    and #$07
    asl a
    sta shadow + 2,x
    tya
    and #$07
    asl a
    ora #$30
    sta shadow + 3,x
    inx
    inx
    inx
    inx
    iny
    cpy #128
    bne :---
    ; steps of 1 to 4 pixels
    ldx #0
:   txa
    lsr a
    and #$03
    inc a
    sta steps,x
    inx
    cpx #256
    bne :-
    ; the high table: every sprite large
    ldx #0
    lda #$AA
:   sta shadow + 512,x
    inx
    cpx #32
    bne :-
    lda #$11
    sta TM
    run_frames move_sprites

nmi_handler:
    rep #$30
    .a16
    pha
    phx
    lda RDNMI
    inc frame
    sep #$20
    .a8
    stz OAMADDL
    stz OAMADDH
    dma_to OAMDATA, $00, shadow, 544
    rep #$30
    plx
    pla
    rti

.include "bench_picture.inc"
.include "header.inc"
