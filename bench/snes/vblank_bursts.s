; Waits for each vertical blank between short bursts of work, as most games do: a mode 1 picture
; scrolled a pixel a frame by the NMI handler, and after each wait a burst (a table of 64 words
; stepped along, about a tenth of a frame).

.include "snes.inc"
.include "picture.inc"
.include "bench.inc"

.segment "BSS"
table: .res 128
scroll: .res 2

.segment "CODE"

frame_burst:
    rep #$30
    .a16
    ldy #16
:   ldx #0
:   lda table,x
    clc
    adc #$0101
    eor frame
    sta table,x
    inx
    inx
    cpx #128
    bne :-
    dey
    bne :--
    sep #$20
    .a8
    rts

main:
    sep #$20
    .a8
    rep #$10
    .i16
    jsr bench_picture
    run_frames frame_burst

nmi_handler:
    rep #$30
    .a16
    pha
    lda RDNMI
    inc frame
    inc scroll
    lda scroll
    write_twice BG1HOFS
    pla
    rti

.include "bench_picture.inc"
.include "header.inc"
