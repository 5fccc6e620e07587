; Addressing modes at their edges: the direct page in emulation mode (the page wrap when D's low
; byte is 0, none otherwise, and the pointer modes that do or do not wrap), the direct page and
; stack-relative modes at the end of bank 0, absolute, long and indirect indexed modes crossing
; into the next bank, the emulation-mode stack in page 1 and the new instructions that leave it,
; and the program counter wrapping within its bank.

.include "snes.inc"

.segment "CODE"

; Puts a byte at a WRAM address (any mode, A 8 bits; keeps X and Y).
.macro POKE address, value
    lda #value
    sta f:address
.endmacro

main:
    sep #$20
    .a8
    ; marks: each location says where it is; the pointers at $00FF/$0000 (wrapped) and
    ; $00FF/$0100 lead to $1110 and $1210, and [$FF] to $A1:1110 or $B1:1210 (low WRAM mirrors)
    POKE $7E0000, $11
    POKE $7E0001, $A1
    POKE $7E00FF, $10
    POKE $7E0100, $12
    POKE $7E0101, $B1
    POKE $7E0102, $B2
    POKE $7E1110, $61
    POKE $7E1210, $62
    POKE $7E1101, $D2
    POKE $7E1002, $D3
    POKE $7EFFFF, $EF
    POKE $7F0000, $F0
    POKE $7F0001, $F1
    POKE $7F0002, $F2

    ; --- emulation mode, D = $0000 (low byte 0): dp,X wraps in the page
    rep #$20
    .a16
    lda #$0000
    tcd
    sep #$30
    .a8
    .i8
    sec
    xce
    ldx #$02
    lda $FF,x                ; $0001 (wrapped), not $0101
    jsr emu_emit
    ldy #$03
    ldx $FF,y                ; $0002? the page wrap gives $0002
    txa
    jsr emu_emit
    lda ($FF)                ; pointer from $00FF and $0000 (wrapped)
    jsr emu_emit
    ldx #$00
    lda ($FF,x)
    jsr emu_emit
    ldy #$00
    lda ($FF),y
    jsr emu_emit
    lda [$FF]                ; a new mode: its pointer does not wrap ($00FF, $0100, $0101)
    jsr emu_emit
    ; --- emulation mode, D = $1001 (low byte not 0): no wrap
    clc
    xce
    rep #$20
    .a16
    lda #$1001
    tcd
    sep #$20
    .a8
    sec
    xce
    ldx #$02
    lda $FE,x                ; $1101, not $1001 + ($FE + 2 & $FF)
    jsr emu_emit
    ldx #$01
    lda $00,x                ; $1002
    jsr emu_emit
    ; --- the emulation-mode stack: S wraps in page 1, the new instructions go past it. The
    ; stack pointers are kept with long stores, away from the stack under test.
    clc
    xce
    rep #$30
    .a16
    .i16
    lda #$0000
    tcd
    sep #$30
    .a8
    .i8
    sec
    xce
    ldx #$00
    txs                      ; S = $0100
    lda #$51
    pha                      ; $0100, then S = $01FF
    lda #$52
    pha                      ; $01FF
    tsx
    txa
    sta f:$7E1F80
    ldx #$01
    txs                      ; S = $0101
    pea $5453                ; a new instruction: $0101, $0100
    pea $5655                ; $00FF and $00FE, or wrapped to $01FF and $01FE
    tsx
    txa
    sta f:$7E1F81
    ldx #$00
    txs
    phd                      ; $0100 and $00FF, or $01FF
    tsx
    txa
    sta f:$7E1F82
    clc
    xce
    rep #$30
    .a16
    .i16
    ldx #$1FFF
    txs
    sep #$20
    .a8
    ldx #$0000
:   lda $1F80,x
    jsr emit8
    inx
    cpx #$0003
    bne :-
    ldx #$00FC
:   lda $0000,x
    jsr emit8
    inx
    cpx #$0102
    bne :-
    ldx #$01FC
:   lda $0000,x
    jsr emit8
    inx
    cpx #$0200
    bne :-

    ; --- native mode: bank 0 wraps of the direct page and the stack-relative modes
    rep #$30
    .a16
    .i16
    lda #$FFF0
    tcd
    ldx #$0011
    sep #$20
    .a8
    lda $F0,x                ; $FFF0 + $F0 + $11 = $100F1: $00F1 in bank 0
    jsr emit8
    rep #$20
    .a16
    lda #$FF01
    tcd
    lda $FF                  ; 16 bits at $0000 and $0001 (D + $FF = $10000 wraps)
    jsr emit16
    lda #$1110
    sta $7E0100
    lda #$0000
    tcd
    ldx #$00FE
    lda ($02,x)              ; pointer at $0100/$0101: $1110
    jsr emit16

    ; --- absolute, long and indirect indexed modes crossing into the next bank
    sep #$20
    .a8
    lda #$7E
    pha
    plb
    ldx #$0001
    lda $FFFF,x              ; $7F0000
    jsr emit8
    rep #$20
    .a16
    lda $FFFF                ; $7EFFFF and $7F0000
    jsr emit16
    lda f:$7EFFFF,x          ; $7F0000 and $7F0001
    jsr emit16
    lda #$FFFF
    sta $10                  ; a pointer at $10 (bank 0, D = 0)
    ldy #$0002
    lda ($10),y              ; $7E:FFFF + 2 = $7F0001
    jsr emit16
    sep #$20
    .a8
    lda #$7E
    sta $12
    lda [$10],y              ; $7EFFFF + 2 = $7F0001
    jsr emit8
    pea $FFFF
    ldy #$0001
    lda ($01,s),y            ; pointer $FFFF at S+1, + 1 in bank $7E: $7F0000
    jsr emit8
    ply
    lda #$00
    pha
    plb

    ; --- a read-modify-write at D + dp wrapping to $0000
    rep #$20
    .a16
    lda #$FFFF
    tcd
    sep #$20
    .a8
    inc $01                  ; $0000: $A0 -> $A1
    rep #$20
    .a16
    lda #$0000
    tcd
    sep #$20
    .a8
    lda $00
    jsr emit8

    ; --- the program counter wraps within its bank: a NOP at $7E:FFFF, then $7E:0000
    lda #$EA
    sta f:$7EFFFF
    ldx #$0000
:   lda wrap_landing,x
    sta f:$7E0000,x
    lda wrap_wrong,x
    sta f:$7F0000,x
    inx
    cpx #$0004
    bne :-
    jml $7EFFFF
pc_wrapped:
    lda #$01
    bra :+
pc_crossed:
    lda #$02
:   jsr emit8
    rep #$30
    jml finish

wrap_landing: jml pc_wrapped
wrap_wrong:   jml pc_crossed

; Stores A from emulation mode, and comes back to it.
emu_emit:
    clc
    xce
    jsr emit8
    sec
    xce
    rts

.include "header.inc"
