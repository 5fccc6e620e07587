; Instruction timing, read off the H/V counters: from the same point of a line (an H+V IRQ
; awaited with WAI), the counters are latched and stored, an instruction runs 16 times, and the
; counters are latched and stored again. The pairs show each instruction's master cycles: widths,
; the direct page's low byte not 0, indexing across a page, taken branches (and across a page in
; emulation mode), the speed of memory (WRAM, I/O, the slow joypad ports, SlowROM and FastROM
; code), read-modify-write, block moves, calls and returns, and a DMA's cost to the CPU.

.include "snes.inc"

.segment "ZEROPAGE"
zp: .res 4

.segment "CODE"

irq_handler:
    pha
    lda f:TIMEUP
    pla
    rti

; Waits for dot 10 of line 30 of the next frame through the H+V IRQ, so that every run starts at
; the same place of a line (a V-only IRQ lands at the line's start, and the first latch then
; falls on the DRAM refresh near dot 134).
sync:
    php
    sep #$20
    .a8
    lda #30
    sta VTIMEL
    stz VTIMEH
    lda #10
    sta HTIMEL
    stz HTIMEH
:   lda HVBJOY
    bpl :-
    lda #$30
    sta NMITIMEN
    cli
    wai
    sei
    stz NMITIMEN
    plp
    rts

; Latches the counters and stores H and V (9 bits each); keeps A, X, Y and P, any DB.
counters:
    php
    sep #$20
    .a8
    pha
    lda f:SLHV
    lda f:OPHCT
    jsr emit8
    lda f:OPHCT
    and #$01
    jsr emit8
    lda f:OPVCT
    jsr emit8
    lda f:OPVCT
    and #$01
    jsr emit8
    lda f:STAT78
    pla
    plp
    rts

; Times 16 runs of the macro `body` with A/X/Y widths `widths` (a SEP value; REP for the rest).
.macro TIME body, widths
    jsr sync
    rep #$30
    sep #widths
    jsr counters
    .repeat 16
        body
    .endrepeat
    jsr counters
    rep #$30
.endmacro

.macro T_NOP
    nop
.endmacro
.macro T_LDA_IMM
    lda #$12
.endmacro
.macro T_LDA_IMM16
    lda #$1234
.endmacro
.macro T_LDA_DP
    lda zp
.endmacro
.macro T_LDA_ABS_X
    lda $1080,x
.endmacro
.macro T_LDA_LONG
    lda f:$7E1000
.endmacro
.macro T_LDA_IO
    lda RDNMI
.endmacro
.macro T_LDA_JOYSER
    lda JOYSER0
.endmacro
.macro T_INC_ABS
    inc $1000
.endmacro
.macro T_BRANCH_TAKEN
    .local next
    beq next
next:
.endmacro
.macro T_BRANCH_NOT_TAKEN
    bne *+2
.endmacro
.macro T_PHA_PLA
    pha
    pla
.endmacro
.macro T_JSR_RTS
    jsr return
.endmacro
.macro T_XBA
    xba
.endmacro

return:
    rts

main:
    sep #$20
    .a8
    lda #$00
    TIME T_NOP, $30
    TIME T_LDA_IMM, $30
    .a16
    TIME T_LDA_IMM16, $10
    .a16
    ; the direct page with D = 0 and D = 1
    TIME T_LDA_DP, $30
    TIME T_LDA_DP, $00
    lda #$0001
    tcd
    TIME T_LDA_DP, $30
    TIME T_LDA_DP, $00
    lda #$0000
    tcd
    ; indexing across a page ($1080 + $FF), 8-bit index: a cycle more; X = 0 not; 16-bit: always
    ldx #$00FF
    TIME T_LDA_ABS_X, $30
    ldx #$0000
    TIME T_LDA_ABS_X, $30
    TIME T_LDA_ABS_X, $00
    TIME T_LDA_LONG, $30
    TIME T_LDA_IO, $30
    TIME T_LDA_JOYSER, $30
    TIME T_INC_ABS, $30
    TIME T_INC_ABS, $00
    ; branches: Z is set by the comparison in each run
    lda #$0000
    TIME T_BRANCH_TAKEN, $32
    TIME T_BRANCH_NOT_TAKEN, $32
    TIME T_PHA_PLA, $30
    TIME T_PHA_PLA, $00
    TIME T_JSR_RTS, $30
    TIME T_XBA, $30
    ; 64 bytes moved by MVN, and a DMA of 64 bytes
    jsr sync
    jsr counters
    lda #63
    ldx #$1000
    ldy #$1100
    mvn #$7E, #$7E
    jsr counters
    lda #$0000
    pha
    plb
    plb
    sep #$20
    .a8
    jsr sync
    jsr counters
    stz DMAP0
    lda #<WMDATA
    sta BBAD0
    ldx #$8000
    stx A1T0L
    stz A1B0
    ldx #64
    stx DAS0L
    lda #$01
    sta MDMAEN
    jsr counters
    ; code fetched from SlowROM and from FastROM: the same code in bank $80, $420D off and on
    jsr sync
    jsl far_loop
    lda #$01
    sta MEMSEL
    jsr sync
    jsl far_loop
    stz MEMSEL
    ; a taken branch across a page in emulation mode costs a cycle more
    jsr sync
    jsr counters
    sec
    xce
    .repeat 8
        jsl cross_page
    .endrepeat
    clc
    xce
    rep #$10
    .i16
    jsr counters
    rep #$30
    jml finish

.segment "CODE"
far_loop = far_loop_here | $800000
far_loop_here:
    sep #$20
    .a8
    jsr counters
    .repeat 16
        nop
        lda #$00
    .endrepeat
    jsr counters
    rtl

.segment "BANK1"
    .res $F0
cross_page:                  ; at $01:80F0
    .a8
    lda #$00
    beq :+                   ; from $01:80F2 to the next page
    .repeat 16
        nop
    .endrepeat
:   rtl

.include "header.inc"
