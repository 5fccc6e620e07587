; Open bus: what reads of nothing return. The CPU's open bus is the last byte it moved, so an
; absolute read of an unmapped address returns the address's high byte, a long read its bank
; byte, an indirect read the pointer's last byte; the unused bits of $4016/$4210/$4211 come from
; it too. The PPU's registers that cannot be read return the PPU's own latch of the last byte it
; returned.

.include "snes.inc"

.segment "ZEROPAGE"
pointer: .res 3

.segment "CODE"

main:
    sep #$20
    .a8
    rep #$10
    .i16
    lda $2000                ; nothing on the B bus at $2000
    jsr emit8
    lda $4000                ; nothing at $4000
    jsr emit8
    lda $5FFF
    jsr emit8
    lda f:$405555            ; LoROM's banks $40-$6F have nothing below $8000
    jsr emit8
    lda f:$00213F            ; a readable register, then the unused bits of others
    lda JOYSER0
    jsr emit8
    lda RDNMI
    jsr emit8
    lda TIMEUP
    jsr emit8
    lda HVBJOY
    jsr emit8
    lda #$55
    sta pointer
    lda #$30
    sta pointer+1
    lda #$00
    sta pointer+2
    lda [pointer]            ; $00:3055
    jsr emit8
    ; the PPU's write-only registers: its own open bus
    lda MPYL                 ; a PPU1 read sets PPU1's latch
    lda $2100
    jsr emit8
    lda $2104
    jsr emit8
    lda STAT78               ; a PPU2 read sets PPU2's latch
    lda RDCGRAM
    lda RDCGRAM              ; the high byte's bit 7 is PPU2's open bus
    jsr emit8
    rep #$30
    jml finish

.include "header.inc"
