; The cartridge's memory map and its mirrors: marks in each part of the ROM read back through
; every bank range that shows it (LoROM 128 KiB by default; HIROM=1 for HiROM 128 KiB, EXHIROM=1
; for ExHiROM 6 MiB), and work RAM through its low mirrors in banks $00-$3F and $80-$BF.

.include "snes.inc"

.segment "CODE"

; Stores the 4 bytes at a 24-bit address.
.macro PEEK4 address
    ldx #$0000
    .local loop
loop:
    lda f:address,x
    jsr emit8
    inx
    cpx #4
    bne loop
.endmacro

main:
    sep #$20
    .a8
    rep #$10
    .i16
.if .defined(EXHIROM)
    PEEK4 $C00000            ; file $000000
    PEEK4 $C08000            ; file $008000
    PEEK4 $808000            ; the same, through the upper half of bank $80
    PEEK4 $FF0000            ; file $3F0000
    PEEK4 $FF8000
    PEEK4 $BF8000            ; file $3F8000
    PEEK4 $400000            ; file $400000
    PEEK4 $410000            ; file $410000
    PEEK4 $5F0000            ; file $5F0000
    PEEK4 $5F8000
    PEEK4 $1F8000            ; file $5F8000 through bank $1F
    PEEK4 $418000
    PEEK4 $018000            ; file $418000
.elseif .defined(HIROM)
    PEEK4 $C00000            ; file $00000
    PEEK4 $400000            ; the same
    PEEK4 $C10000            ; file $10000
    PEEK4 $410000
    PEEK4 $C20000            ; 2 banks: $C2 shows $C0
    PEEK4 $FF0000            ; and $FF shows $C1
    PEEK4 $C18000            ; file $18000
    PEEK4 $018000            ; through the upper half of bank $01
    PEEK4 $818000
    PEEK4 $3F8000            ; bank $3F shows bank 1
    PEEK4 $7D0000            ; $7D shows $C1 too
.else
    PEEK4 $018000            ; file $08000
    PEEK4 $028000            ; file $10000
    PEEK4 $038000            ; file $18000
    PEEK4 $818000            ; banks $80 up show the same
    PEEK4 $838000
    PEEK4 $048000            ; 4 banks: $04 shows $00's
    PEEK4 $058000            ; and $05 shows $01's
    PEEK4 $418000
    PEEK4 $7D8000
    PEEK4 $C28000
    PEEK4 $FF8000            ; $FF shows $03
.endif
    ; work RAM through its low mirrors
    lda #$5A
    sta f:$7E1234
    lda #$A5
    sta f:$3F1235
    lda #$C3
    sta f:$801236
    PEEK4 $7E1234
    PEEK4 $001234
    PEEK4 $BF1234
    PEEK4 $201234
    rep #$30
    jml finish

.if .defined(EXHIROM)
HEADER_MAP = $25
HEADER_ROM_SIZE = $0D        ; 6 MiB rounds up to 8 MiB
.segment "BANKC0"
    .byte "F000"
    .res $8000 - 4
    .byte "F008"
    .res $8000 - 4
    .repeat $3E
        .res $8000
        .res $8000
    .endrepeat
    .byte "F3F0"
    .res $8000 - 4
    .byte "F3F8"
.segment "BANK40LOW"
    .byte "E400"
.segment "BANK41"
    .byte "E410"
    .res $8000 - 4
    .byte "E418"
    .res $8000 - 4
    .repeat $1D
        .res $8000
        .res $8000
    .endrepeat
    .byte "E5F0"
    .res $8000 - 4
    .byte "E5F8"
.elseif .defined(HIROM)
HEADER_MAP = $21
.segment "BANK0LOW"
    .byte "H000"
.segment "BANK1"
    .byte "H100"
    .res $8000 - 4
    .byte "H180"
.else
.segment "BANK1"
    .byte "L010"
.segment "BANK2"
    .byte "L020"
.segment "BANK3"
    .byte "L030"
.endif

.include "header.inc"
