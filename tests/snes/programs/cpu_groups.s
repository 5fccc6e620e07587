; The 65816's instruction groups in both widths: the ALU with memory operands, read-modify-write
; on memory and on A, index loads and compares, transfers between registers of different widths,
; the stack instructions, branches taken and not taken, jumps and calls. Each case stores the
; flags and the registers (and the memory it changed) in the result stream.

.include "snes.inc"

.segment "ZEROPAGE"
operand: .res 2
idx:     .res 2
saved_s: .res 2
pointer: .res 3

.segment "CODE"

; Runs `op operand` (or `op a` with `accumulator`) for every row of alu_rows: A, the operand and
; P (which sets the widths and the carry), then stores P, A and the operand.
.macro ALU_ROWS op, accumulator
    .local next
    rep #$30
    .a16
    .i16
    stz idx
next:
    ldx idx
    lda alu_rows+2,x
    sta operand
    sep #$20
    .a8
    lda alu_rows+4,x
    pha
    rep #$20
    .a16
    lda alu_rows,x
    plp
    .ifblank accumulator
        op operand
    .else
        op a
    .endif
    jsr emitp
    jsr emit16
    rep #$30
    lda operand
    jsr emit16
    lda idx
    clc
    adc #5
    sta idx
    cmp #alu_rows_end - alu_rows
    bne next
.endmacro

; Runs an index instruction for every row: X and Y from the A column, the operand, P; stores P,
; X, Y and the operand.
.macro INDEX_ROWS op, operandkind
    .local next
    rep #$30
    .a16
    .i16
    stz idx
next:
    ldx idx
    lda alu_rows+2,x
    sta operand
    sep #$20
    .a8
    lda alu_rows+4,x
    pha
    rep #$20
    .a16
    lda alu_rows,x
    tax
    tay
    plp
    .ifblank operandkind
        op
    .else
        op operand
    .endif
    jsr emitp
    rep #$30
    txa
    jsr emit16
    tya
    jsr emit16
    lda idx
    clc
    adc #5
    sta idx
    cmp #alu_rows_end - alu_rows
    bne next
.endmacro

; Sets A, X and Y in 16 bits, then P (widths), runs the transfer, and stores P, A, X, Y, S and D;
; S and D are put back afterwards.
.macro TRANSFER op, p, a_value, x_value, y_value
    rep #$30
    .a16
    .i16
    tsc
    sta f:$7E1F08
    sep #$20
    .a8
    lda #p
    pha
    rep #$20
    .a16
    .ifblank a_value
        lda #$A1B2
        ldx #$C3D4
        ldy #$E5F6
    .else
        lda #a_value
        ldx #x_value
        ldy #y_value
    .endif
    plp
    op
    php
    rep #$30
    sta f:$7E1F00
    tsc
    sta f:$7E1F02
    tdc
    sta f:$7E1F04
    sep #$20
    .a8
    pla
    sta f:$7E1F06
    rep #$20
    .a16
    lda f:$7E1F08
    tcs
    lda #$0000
    tcd
    lda f:$7E1F06
    jsr emit8
    lda f:$7E1F00
    jsr emit16
    txa
    jsr emit16
    tya
    jsr emit16
    lda f:$7E1F02
    jsr emit16
    lda f:$7E1F04
    jsr emit16
.endmacro

main:
    ALU_ROWS adc
    ALU_ROWS sbc
    ALU_ROWS and
    ALU_ROWS ora
    ALU_ROWS eor
    ALU_ROWS cmp
    ALU_ROWS bit
    ALU_ROWS asl
    ALU_ROWS lsr
    ALU_ROWS rol
    ALU_ROWS ror
    ALU_ROWS inc
    ALU_ROWS dec
    ALU_ROWS tsb
    ALU_ROWS trb
    ALU_ROWS asl, a
    ALU_ROWS lsr, a
    ALU_ROWS rol, a
    ALU_ROWS ror, a
    ALU_ROWS inc, a
    ALU_ROWS dec, a
    ALU_ROWS lda
    ALU_ROWS sta
    ALU_ROWS stz
    INDEX_ROWS cpx, 1
    INDEX_ROWS cpy, 1
    INDEX_ROWS ldx, 1
    INDEX_ROWS ldy, 1
    INDEX_ROWS stx, 1
    INDEX_ROWS sty, 1
    INDEX_ROWS inx
    INDEX_ROWS dex
    INDEX_ROWS iny
    INDEX_ROWS dey

    .repeat 4, widths
        TRANSFER tax, widths * $10
        TRANSFER tay, widths * $10
        TRANSFER txa, widths * $10
        TRANSFER tya, widths * $10
        TRANSFER txy, widths * $10
        TRANSFER tyx, widths * $10
        TRANSFER tsx, widths * $10
        TRANSFER tcd, widths * $10
        TRANSFER tdc, widths * $10
        TRANSFER tsc, widths * $10
        TRANSFER xba, widths * $10
    .endrepeat
    ; TXS and TCS move the stack: S is stored and put back by the macro
    TRANSFER txs, $00, $1D70, $1E80, $0000
    TRANSFER txs, $10, $1D70, $1E80, $0000
    TRANSFER tcs, $20, $1D70, $1E80, $0000
    TRANSFER tcs, $30, $1D70, $1E80, $0000

    jsr stack_group
    jsr branch_group
    jsr jump_group
    jml finish

; PEA, PEI, PER, PHD/PLD, PHB/PLB, PHK, PHA/PLA and PHX/PLX in both widths: what they push and the
; flags of the pulls.
stack_group:
    rep #$30
    .a16
    .i16
    lda #$8421
    sta operand
    tsc
    sta saved_s
    pea $1234
    pei (operand)
per_target:
    per per_target
    lda #$5A00
    tcd
    phd
    lda #$0000
    tcd
    phb
    phk
    sep #$30
    .a8
    .i8
    lda #$80
    pha
    ldx #$00
    phx
    rep #$30
    .a16
    .i16
    lda #$8000
    pha
    ldx #$0001
    phx
    ; the pushed bytes, as they lie on the stack
    ldx saved_s
:   lda $0000,x
    jsr emit8
    dex
    cpx #$1FE0
    bne :-
    ; pulls set N and Z by the width
    pld
    tdc
    jsr emitp
    jsr emit16
    plx
    jsr emitp
    txa
    jsr emit16
    pla
    jsr emitp
    jsr emit16
    sep #$30
    plx
    jsr emitp
    pla
    jsr emitp
    plb
    jsr emitp
    plb
    jsr emitp
    rep #$30
    pld
    jsr emitp
    tdc
    jsr emit16
    lda #$0000
    tcd
    lda saved_s
    tcs
    sep #$20
    .a8
    pha
    plb
    rep #$20
    .a16
    rts

; Each conditional branch with its flag set and clear, forward and backward; BRA and BRL.
.macro BRANCH op, p
    .local taken, done, back
    sep #$30
    lda #p
    pha
    plp
    op taken
    lda #$00
    bra done
back:
    lda #$02
    bra done
taken:
    op back
    lda #$01
done:
    jsr emit8
.endmacro

branch_group:
    .repeat 2, set
        BRANCH bcc, $31 - set
        BRANCH bcs, $31 - set
        BRANCH bne, $32 - set * 2
        BRANCH beq, $32 - set * 2
        BRANCH bvc, $70 - set * $40
        BRANCH bvs, $70 - set * $40
        BRANCH bpl, $B0 - set * $80
        BRANCH bmi, $B0 - set * $80
    .endrepeat
    bra :+
    lda #$EE
:   jsr emit8
    brl :+
    lda #$EE
:   jsr emit8
    rep #$30
    rts

; JMP (abs), JMP (abs,X), JML [abs], JSR (abs,X), JSL/RTL and RTS, each leaving a mark.
jump_group:
    rep #$30
    .a16
    .i16
    lda #.loword(jump_a)
    sta f:$000080
    jmp ($0080)
jump_a:
    lda #$00A1
    jsr emit8
    ldx #$0002
    jmp (jump_table,x)
jump_b:
    lda #$00B2
    jsr emit8
    lda #.loword(jump_c)
    sta f:$000090
    sep #$20
    .a8
    lda #^jump_c
    sta f:$000092
    rep #$20
    .a16
    jml [$0090]
jump_c:
    lda #$00C3
    jsr emit8
    ldx #$0000
    jsr (call_table,x)
    jsl far_routine
    tsc
    jsr emit16
    rts

jump_table: .word .loword(jump_a), .loword(jump_b)
call_table: .word .loword(called)

called:
    lda #$00D4
    jsr emit8
    rts

far_routine:
    phk
    sep #$20
    .a8
    pla
    rep #$20
    .a16
    jsr emit8
    lda #$00E5
    jsr emit8
    rtl

; A, the operand, P: carries, overflows, signs and zeros in both widths.
.macro ROWS a_value, m_value
    .word a_value, m_value
    .byte $30
    .word a_value, m_value
    .byte $31
    .word a_value, m_value
    .byte $00
    .word a_value, m_value
    .byte $01
    .word a_value, m_value
    .byte $E3
    .word a_value, m_value
    .byte $10
.endmacro

alu_rows:
    ROWS $0000, $0000
    ROWS $007F, $0001
    ROWS $0080, $0080
    ROWS $00FF, $0001
    ROWS $7FFF, $0001
    ROWS $8000, $FFFF
    ROWS $1234, $5678
    ROWS $FFFF, $FFFF
    ROWS $40C0, $C040
    ROWS $0001, $8000
alu_rows_end:

.include "header.inc"
