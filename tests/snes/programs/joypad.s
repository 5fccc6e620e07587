; The joypad: the auto read into $4218-$421F with scripted keys (joypad.keys), and the serial
; ports $4016/$4017 read by hand after a strobe (16 bits and the ones after them). Each new key
; state, once stable for two frames, stores the auto-read registers and the serial bits; after
; nine states the program ends. States are recorded, not frames, so that the record does not
; depend on which frame a key change reaches.

.include "snes.inc"

.segment "ZEROPAGE"
candidate: .res 2
last:      .res 2
states:    .res 2

.segment "CODE"

main:
    rep #$30
    .a16
    .i16
    lda #$FFFF
    sta last
    sta candidate
    stz states
    sep #$20
    .a8
    lda #$01
    sta NMITIMEN             ; auto joypad read on
sample:
:   lda HVBJOY
    bmi :-
:   lda HVBJOY
    bpl :-
:   lda HVBJOY
    lsr a
    bcc :-                   ; the auto read has begun
:   lda HVBJOY
    lsr a
    bcs :-                   ; and is done
    rep #$20
    .a16
    lda JOY1L
    cmp candidate
    sta candidate
    bne sample_next          ; not yet stable
    cmp last
    beq sample_next
    sta last
    ldx #$0000
:   lda JOY1L,x
    jsr emit16
    inx
    inx
    cpx #$0008
    bne :-
    sep #$20
    .a8
    ; the serial ports by hand
    lda #$01
    sta JOYSER0
    stz JOYSER0
    ldx #20
:   lda JOYSER0
    and #$03                 ; the rest is open bus
    jsr emit8
    lda JOYSER1
    and #$1F
    jsr emit8
    dex
    bne :-
    rep #$20
    .a16
    inc states
    lda states
    cmp #9
    beq done
sample_next:
    sep #$20
    .a8
    bra sample
done:
    sep #$20
    .a8
    stz NMITIMEN
    rep #$30
    jml finish

.include "header.inc"
