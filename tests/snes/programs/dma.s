; General DMA: every transfer mode (0-7) in both directions, the A-bus address incrementing,
; decrementing and fixed, the A-bus address wrapping within its bank, two channels in one start
; (channel order), the WRAM port as a target, WRAM to WRAM through the port (which the hardware
; does not do), and the channel registers after each transfer. The targets are VRAM ($2118/$2119,
; read back through $2139/$213A), CGRAM and OAM; the memories are compared as a whole.

.include "snes.inc"

.segment "CODE"

; One channel-0 transfer: DMAP, B-bus register, A-bus address (24 bits), byte count; then the
; channel's registers $4300-$430B are stored.
.macro DMA0 dmap, bbad, address, count
    lda #(dmap)
    sta DMAP0
    lda #<(bbad)
    sta BBAD0
    ldx #.loword(address)
    stx A1T0L
    lda #^(address)
    sta A1B0
    ldx #(count)
    stx DAS0L
    lda #$01
    sta MDMAEN
    jsr channel_registers
.endmacro

; VRAM word address and increment mode.
.macro VRAM_AT word, vmain
    lda #(vmain)
    sta VMAIN
    ldx #(word)
    stx VMADDL
.endmacro

channel_registers:
    ldx #$0000
:   lda DMAP0,x
    jsr emit8
    inx
    cpx #$000C
    bne :-
    rts

main:
    sep #$20
    .a8
    rep #$10
    .i16
    ; a ramp in WRAM for the transfers from WRAM: $7E:8000-$7E:80FF = 255..0
    ldx #$0000
:   txa
    eor #$FF
    sta f:$7E8000,x
    inx
    cpx #$0100
    bne :-

    ; A to B: every mode into VRAM, incrementing after the high byte, 40 bytes each
    .repeat 8, mode
        VRAM_AT $1000 + mode * $40, $80
        DMA0 mode, VMDATAL, ramp, 40
    .endrepeat
    ; incrementing after the low byte, mode 1 and mode 0 into $2119
    VRAM_AT $1400, $00
    DMA0 $01, VMDATAL, ramp, 40
    VRAM_AT $1440, $80
    DMA0 $00, VMDATAH, ramp, 40
    VRAM_AT $1580, $00
    DMA0 $00, VMDATAL, ramp, 40
    ; the A-bus address decrementing ($10) and fixed ($08, $18)
    VRAM_AT $1480, $80
    DMA0 $11, VMDATAL, ramp + $80, 40
    VRAM_AT $14C0, $80
    DMA0 $09, VMDATAL, ramp + 7, 40
    VRAM_AT $1500, $80
    DMA0 $19, VMDATAL, ramp + 9, 40
    ; from WRAM, the A-bus address wrapping within bank $7E ($FFF0 + 32 -> $0010)
    VRAM_AT $1540, $80
    DMA0 $01, VMDATAL, $7EFFF0, 32
    ; CGRAM (mode 2 into $2122) and OAM (mode 0 into $2104)
    stz CGADD
    DMA0 $02, CGDATA, ramp, 64
    stz OAMADDL
    stz OAMADDH
    DMA0 $00, OAMDATA, ramp, 100
    ; the WRAM port: ROM to WRAM, then WRAM to WRAM (not done by the hardware)
    ldx #$9000
    stx WMADDL
    lda #$7E
    sta WMADDH
    DMA0 $00, WMDATA, ramp, 64
    ldx #$9100
    stx WMADDL
    DMA0 $00, WMDATA, $7E8000, 16
    DMA0 $80, WMDATA, $7E9200, 16

    ; B to A: VRAM through $2139/$213A (the first read after setting the address is the
    ; prefetched word) into WRAM, every mode, 24 bytes each
    .repeat 8, mode
        VRAM_AT $1040, $80
        DMA0 $80 | mode, RDVRAML, $7EA000 + mode * $40, 24
    .endrepeat
    ; mode 4 from $2138: OAM, VRAM low and high, CGRAM
    stz OAMADDL
    stz OAMADDH
    stz CGADD
    VRAM_AT $1040, $80
    DMA0 $84, RDOAM, $7EA200, 24
    ; decrementing and fixed WRAM addresses
    VRAM_AT $1040, $80
    DMA0 $91, RDVRAML, $7EA27F, 24
    VRAM_AT $1040, $80
    DMA0 $89, RDVRAML, $7EA280, 24
    ; CGRAM and OAM read back
    stz CGADD
    DMA0 $80, RDCGRAM, $7EA300, 64
    stz OAMADDL
    stz OAMADDH
    DMA0 $80, RDOAM, $7EA340, 64

    ; two channels in one start: channel 0 then channel 1, both into the WRAM port
    ldx #$B000
    stx WMADDL
    lda #$7E
    sta WMADDH
    lda #$08
    sta DMAP0
    sta $4310
    lda #<WMDATA
    sta BBAD0
    sta $4311
    ldx #.loword(ramp + 1)
    stx A1T0L
    ldx #.loword(ramp + 2)
    stx $4312
    lda #^ramp
    sta A1B0
    sta $4314
    ldx #8
    stx DAS0L
    stx $4315
    lda #$03
    sta MDMAEN
    ; the unused channel registers $43xB and $43xF keep what is written
    lda #$5A
    sta $430B
    lda #$A5
    sta $431F
    ldx #$0000
:   lda $4310,x
    jsr emit8
    inx
    cpx #$0010
    bne :-
    lda $430F
    jsr emit8
    rep #$30
    jml finish

ramp:
    .repeat 256, i
        .byte i
    .endrepeat

.include "header.inc"
