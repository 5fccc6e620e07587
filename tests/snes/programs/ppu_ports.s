; The PPU's ports: the VRAM port's increment steps (1, 32, 128 words), incrementing after the low
; or the high byte, the three address remappings, the read prefetch of $2139/$213A, VRAM writes
; dropped during the active display; the CGRAM port's write latch and read flip-flop; the OAM
; port's low-table write pairs, its high table and reads; the mode 7 multiplier ($211B twice,
; $211C once, read at $2134-$2136); the version bits of $213E/$213F. VRAM, CGRAM and OAM are
; compared as a whole, the reads through the result stream.

.include "snes.inc"

.segment "CODE"

.macro VRAM_AT word, vmain
    lda #(vmain)
    sta VMAIN
    ldx #(word)
    stx VMADDL
.endmacro

; Writes 4 words $W1W0.. through $2118/$2119.
.macro WORDS4 base
    .repeat 4, i
        lda #(base + i * 2)
        sta VMDATAL
        lda #(base + i * 2 + 1)
        sta VMDATAH
    .endrepeat
.endmacro

irq_handler:
    pha
    lda TIMEUP
    pla
    rti

main:
    sep #$20
    .a8
    rep #$10
    .i16
    ; increment steps, after the high byte
    VRAM_AT $2000, $80
    WORDS4 $10
    VRAM_AT $2100, $81
    WORDS4 $20
    VRAM_AT $2400, $82
    WORDS4 $30
    VRAM_AT $2800, $83
    WORDS4 $40
    ; after the low byte: $2118 steps, $2119 does not
    VRAM_AT $3000, $00
    .repeat 4, i
        lda #$50 + i
        sta VMDATAL
    .endrepeat
    .repeat 4, i
        lda #$58 + i
        sta VMDATAH
    .endrepeat
    ; the remappings: 8, 9 and 10 bits rotated, 40 words each from $3400, $3800, $3C00
    .repeat 3, r
        VRAM_AT $3400 + r * $400, $80 | ((r + 1) << 2)
        ldx #$0000
    :   txa
        sta VMDATAL
        lda #$60 + r
        sta VMDATAH
        inx
        cpx #40
        bne :-
    .endrepeat
    ; the read prefetch: the address set loads a word; reads return it and load the next
    VRAM_AT $2000, $80
    ldx #$0000
:   lda RDVRAML
    jsr emit8
    lda RDVRAMH
    jsr emit8
    inx
    cpx #6
    bne :-
    VRAM_AT $2000, $00       ; stepping after the low byte's read
    ldx #$0000
:   lda RDVRAML
    jsr emit8
    inx
    cpx #6
    bne :-
    VRAM_AT $2000, $80       ; a write between reads: the prefetched word stays
    lda RDVRAML
    jsr emit8
    lda #$EE
    sta VMDATAL
    lda RDVRAML
    jsr emit8
    lda RDVRAMH
    jsr emit8

    ; CGRAM: a colour takes two writes; setting the address restarts the pair
    lda #$10
    sta CGADD
    lda #$34
    sta CGDATA
    lda #$12
    sta CGDATA               ; colour $10 = $1234
    lda #$56
    sta CGDATA               ; half a pair...
    lda #$20
    sta CGADD                ; ...dropped by the address write
    lda #$78
    sta CGDATA
    lda #$7A
    sta CGDATA               ; colour $20 = $7A78
    lda #$FF
    sta CGDATA
    sta CGDATA               ; colour $21 = $FFFF (bit 15 is not stored)
    lda #$10
    sta CGADD
    ldx #$0000
:   lda RDCGRAM
    jsr emit8
    lda RDCGRAM
    and #$7F
    jsr emit8
    inx
    cpx #2
    bne :-
    lda #$20
    sta CGADD
    lda RDCGRAM              ; a low byte, then the address write resets the flip-flop
    jsr emit8
    lda #$21
    sta CGADD
    lda RDCGRAM
    jsr emit8
    lda RDCGRAM
    and #$7F
    jsr emit8

    ; OAM: low-table bytes go in as pairs on the second write; the high table byte by byte
    stz OAMADDL
    stz OAMADDH
    ldx #$0000
:   txa
    ora #$80
    sta OAMDATA
    inx
    cpx #9                   ; the ninth byte waits for its pair
    bne :-
    lda #$01
    sta OAMADDH              ; $100 words = byte $200: the high table
    stz OAMADDL
    lda #$A1
    sta OAMDATA
    lda #$A2
    sta OAMDATA
    lda #$A3
    sta OAMDATA
    lda #$10
    sta OAMADDL
    lda #$01
    sta OAMADDH              ; byte $220 and up mirror the high table
    lda #$B1
    sta OAMDATA
    stz OAMADDL
    stz OAMADDH
    ldx #$0000
:   lda RDOAM
    jsr emit8
    inx
    cpx #12
    bne :-
    lda #$01
    sta OAMADDH
    stz OAMADDL
    ldx #$0000
:   lda RDOAM
    jsr emit8
    inx
    cpx #4
    bne :-

    ; the mode 7 multiplier: M7A (16 bits, two writes) x the last byte written to M7B
    ldx #$0000
:   lda m7_cases,x
    sta M7A
    lda m7_cases+1,x
    sta M7A
    lda m7_cases+2,x
    sta M7B
    lda MPYL
    jsr emit8
    lda MPYM
    jsr emit8
    lda MPYH
    jsr emit8
    inx
    inx
    inx
    cpx #m7_cases_end - m7_cases
    bne :-

    ; version bits (the rest is open bus or picture state)
    lda STAT77
    and #$0F
    jsr emit8
    lda STAT78
    and #$1F
    jsr emit8

    ; a VRAM write during the active display is dropped; one in the vertical blank is not
    lda #100
    sta VTIMEL
    stz VTIMEH
    lda #$0F
    sta INIDISP
    lda #$20
    sta NMITIMEN
    cli
    wai
    sei
    VRAM_AT $3F00, $80
    lda #$D1
    sta VMDATAL
    lda #$D2
    sta VMDATAH
:   lda HVBJOY
    bpl :-
    VRAM_AT $3F01, $80
    lda #$D3
    sta VMDATAL
    lda #$D4
    sta VMDATAH
    lda #$80
    sta INIDISP
    stz NMITIMEN
    rep #$30
    jml finish

m7_cases:                    ; M7A low, high, M7B
    .byte $00, $01, $02
    .byte $FF, $7F, $7F
    .byte $00, $80, $80
    .byte $34, $12, $FF
    .byte $FF, $FF, $01
    .byte $CD, $AB, $C0
m7_cases_end:

.include "header.inc"
