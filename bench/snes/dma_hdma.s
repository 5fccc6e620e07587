; Heavy DMA and HDMA: each vertical blank moves 4 KiB of work RAM into VRAM (behind the picture)
; and all of CGRAM; through the frame two HDMA channels write BG1's horizontal scroll (a wave that
; moves a line a frame) and the fixed colour (a gradient) on every line.

.include "snes.inc"
.include "picture.inc"
.include "bench.inc"

.segment "BSS"
wave_table: .res 7               ; HDMA 1's table: its data start moves a line a frame

.segment "CODE"

frame_work:
    ; the block the next blank copies: 4 KiB of work RAM at $7E:8000, a word changed a frame
    rep #$20
    .a16
    lda frame
    asl a
    and #$0FFE
    tax
    lda frame
    sta f:$7E8000,x
    sep #$20
    .a8
    rts

main:
    sep #$20
    .a8
    rep #$10
    .i16
    jsr bench_picture
    ldx #0
:   lda wave_table_start,x
    sta wave_table,x
    inx
    cpx #7
    bne :-
    ; HDMA 1: BG1HOFS, two writes a line from the wave table; HDMA 2: COLDATA, one a line
    lda #$42                     ; indirect, mode 2
    sta $4310
    lda #<BG1HOFS
    sta $4311
    ldx #.loword(wave_table)
    stx $4312
    lda #^wave_table
    sta $4314
    lda #^wave_data
    sta $4317
    lda #$00                     ; direct, mode 0
    sta $4320
    lda #<COLDATA
    sta $4321
    ldx #.loword(gradient)
    stx $4322
    lda #^gradient
    sta $4324
    lda #$06
    sta HDMAEN
    lda #$20                     ; colour math: add the fixed colour to the backdrop
    sta CGADSUB
    run_frames frame_work

nmi_handler:
    rep #$30
    .a16
    pha
    phx
    lda RDNMI
    inc frame
    ; the wave starts a line further on each frame
    lda frame
    and #$007F
    asl a
    clc
    adc #.loword(wave_data)
    sta wave_table + 1
    clc
    adc #254
    sta wave_table + 4
    sep #$20
    .a8
    ; 4 KiB into VRAM at word $5000, then CGRAM
    lda #$80
    sta VMAIN
    ldx #$5000
    stx VMADDL
    dma_to VMDATAL, $01, $7E8000, 4096
    stz CGADD
    dma_to CGDATA, $00, palette, 512
    rep #$30
    plx
    pla
    rti

.segment "RODATA"
; 224 lines of indirect HDMA in repeat mode: 127 lines, then 97 more.
wave_table_start:
    .byte $FF
    .word .loword(wave_data)
    .byte $E1
    .word .loword(wave_data + 254)
    .byte $00
wave_data:
    .repeat 512, i
        .word (((i * 7) & 31) - 16) & $FFFF
    .endrepeat
; A band of 32 lines a step darker, all three channels.
gradient:
    .repeat 7, band
        .byte 32, $E0 | (24 - band * 4)
    .endrepeat
    .byte $00

.include "bench_picture.inc"
.include "header.inc"
