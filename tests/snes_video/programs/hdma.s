; HDMA within the frame: a colour gradient on the backdrop (colour 0, a colour a line through
; $2121/$2122) and a wave of BG1's horizontal scroll (a value a line through $210D), both from
; indirect tables in WRAM whose data pointers the NMI handler moves each frame, so that the wave
; runs and the gradient rolls. BG2 stays still over them.

.include "snes.inc"
.include "picture.inc"
.include "tiles.inc"

.segment "BSS"
scroll_table: .res 7         ; two runs of 112 lines, each a pointer into the wave, and the end
colour_table: .res 7

.segment "CODE"
main:
    sep #$20
    .a8
    rep #$10
    .i16
    load_cgram 0, palette, 512
    load_vram $2000, tiles4, tiles4_end - tiles4
    load_vram $0000, map1, 2048
    load_vram $0400, map2, 2048
    lda #$01
    sta BGMODE_
    stz BG1SC
    lda #$04
    sta BG2SC
    lda #$22
    sta BG12NBA
    lda #$03
    sta TM
    ; the indirect tables: $F0 = 112 lines, a transfer every line
    lda #$F0
    sta scroll_table
    sta scroll_table + 3
    sta colour_table
    sta colour_table + 3
    stz scroll_table + 6
    stz colour_table + 6
    jsr point_tables
    ; channel 1: BG1HOFS, mode 2 (one register written twice)
    lda #$42
    sta $4310
    lda #<BG1HOFS
    sta $4311
    ldx #.loword(scroll_table)
    stx $4312
    lda #^scroll_table
    sta $4314
    lda #^wave
    sta $4317
    ; channel 2: CGADD, CGADD, CGDATA, CGDATA (mode 3)
    lda #$43
    sta $4320
    lda #<CGADD
    sta $4321
    ldx #.loword(colour_table)
    stx $4322
    lda #^colour_table
    sta $4324
    lda #^gradient
    sta $4327
    lda #$06
    sta HDMAEN
    show

; Sets the tables' pointers for the frame: the wave from 2 (frame mod 64) bytes on, the gradient
; from 4 (frame mod 32) entries. A 8-bit, X 16-bit.
point_tables:
    rep #$20
    .a16
    lda frame
    and #$003F
    asl a
    clc
    adc #.loword(wave)
    sta scroll_table + 1
    clc
    adc #224
    sta scroll_table + 4
    lda frame
    and #$001F
    asl a
    asl a
    asl a
    asl a
    clc
    adc #.loword(gradient)
    sta colour_table + 1
    clc
    adc #448
    sta colour_table + 4
    sep #$20
    .a8
    rts

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    phx
    inc frame
    sep #$20
    .a8
    jsr point_tables
    rep #$20
    .a16
    plx
    pla
    rti

.segment "RODATA"
map1:
    .repeat 1024, i
        .word ((((i >> 5) .mod 3) <> 2) * (1 + ((i >> 5) & 1))) | (((i >> 1) & 7) << 10)
    .endrepeat
map2:
    .repeat 1024, i
        .word (((i & 7) = 0) * 4) | (((i >> 5) & 7) << 10)
    .endrepeat

.segment "BANK1"
; 288 scroll values: 12 sin(2 pi i / 64), rounded.
wave:
    .word $0000, $0001, $0002, $0003, $0005, $0006, $0007, $0008
    .word $0008, $0009, $000A, $000B, $000B, $000B, $000C, $000C
    .word $000C, $000C, $000C, $000B, $000B, $000B, $000A, $0009
    .word $0008, $0008, $0007, $0006, $0005, $0003, $0002, $0001
    .word $0000, $FFFF, $FFFE, $FFFD, $FFFB, $FFFA, $FFF9, $FFF8
    .word $FFF8, $FFF7, $FFF6, $FFF5, $FFF5, $FFF5, $FFF4, $FFF4
    .word $FFF4, $FFF4, $FFF4, $FFF5, $FFF5, $FFF5, $FFF6, $FFF7
    .word $FFF8, $FFF8, $FFF9, $FFFA, $FFFB, $FFFD, $FFFE, $FFFF
    .word $0000, $0001, $0002, $0003, $0005, $0006, $0007, $0008
    .word $0008, $0009, $000A, $000B, $000B, $000B, $000C, $000C
    .word $000C, $000C, $000C, $000B, $000B, $000B, $000A, $0009
    .word $0008, $0008, $0007, $0006, $0005, $0003, $0002, $0001
    .word $0000, $FFFF, $FFFE, $FFFD, $FFFB, $FFFA, $FFF9, $FFF8
    .word $FFF8, $FFF7, $FFF6, $FFF5, $FFF5, $FFF5, $FFF4, $FFF4
    .word $FFF4, $FFF4, $FFF4, $FFF5, $FFF5, $FFF5, $FFF6, $FFF7
    .word $FFF8, $FFF8, $FFF9, $FFFA, $FFFB, $FFFD, $FFFE, $FFFF
    .word $0000, $0001, $0002, $0003, $0005, $0006, $0007, $0008
    .word $0008, $0009, $000A, $000B, $000B, $000B, $000C, $000C
    .word $000C, $000C, $000C, $000B, $000B, $000B, $000A, $0009
    .word $0008, $0008, $0007, $0006, $0005, $0003, $0002, $0001
    .word $0000, $FFFF, $FFFE, $FFFD, $FFFB, $FFFA, $FFF9, $FFF8
    .word $FFF8, $FFF7, $FFF6, $FFF5, $FFF5, $FFF5, $FFF4, $FFF4
    .word $FFF4, $FFF4, $FFF4, $FFF5, $FFF5, $FFF5, $FFF6, $FFF7
    .word $FFF8, $FFF8, $FFF9, $FFFA, $FFFB, $FFFD, $FFFE, $FFFF
    .word $0000, $0001, $0002, $0003, $0005, $0006, $0007, $0008
    .word $0008, $0009, $000A, $000B, $000B, $000B, $000C, $000C
    .word $000C, $000C, $000C, $000B, $000B, $000B, $000A, $0009
    .word $0008, $0008, $0007, $0006, $0005, $0003, $0002, $0001
    .word $0000, $FFFF, $FFFE, $FFFD, $FFFB, $FFFA, $FFF9, $FFF8
    .word $FFF8, $FFF7, $FFF6, $FFF5, $FFF5, $FFF5, $FFF4, $FFF4
    .word $FFF4, $FFF4, $FFF4, $FFF5, $FFF5, $FFF5, $FFF6, $FFF7
    .word $FFF8, $FFF8, $FFF9, $FFFA, $FFFB, $FFFD, $FFFE, $FFFF
    .word $0000, $0001, $0002, $0003, $0005, $0006, $0007, $0008
    .word $0008, $0009, $000A, $000B, $000B, $000B, $000C, $000C
    .word $000C, $000C, $000C, $000B, $000B, $000B, $000A, $0009
    .word $0008, $0008, $0007, $0006, $0005, $0003, $0002, $0001

; A gradient of 224 colours, twice over so that it can roll: colour 0 written on each line.
gradient:
    .byte 0, 0, <$7FE0, >$7FE0
    .byte 0, 0, <$7FC0, >$7FC0
    .byte 0, 0, <$7FC0, >$7FC0
    .byte 0, 0, <$7FC0, >$7FC0
    .byte 0, 0, <$7FA0, >$7FA0
    .byte 0, 0, <$7FA0, >$7FA0
    .byte 0, 0, <$7FA0, >$7FA0
    .byte 0, 0, <$7FA0, >$7FA0
    .byte 0, 0, <$7B81, >$7B81
    .byte 0, 0, <$7B81, >$7B81
    .byte 0, 0, <$7B81, >$7B81
    .byte 0, 0, <$7B61, >$7B61
    .byte 0, 0, <$7B61, >$7B61
    .byte 0, 0, <$7B61, >$7B61
    .byte 0, 0, <$7B61, >$7B61
    .byte 0, 0, <$7742, >$7742
    .byte 0, 0, <$7742, >$7742
    .byte 0, 0, <$7742, >$7742
    .byte 0, 0, <$7742, >$7742
    .byte 0, 0, <$7722, >$7722
    .byte 0, 0, <$7722, >$7722
    .byte 0, 0, <$7722, >$7722
    .byte 0, 0, <$7303, >$7303
    .byte 0, 0, <$7303, >$7303
    .byte 0, 0, <$7303, >$7303
    .byte 0, 0, <$7303, >$7303
    .byte 0, 0, <$72E3, >$72E3
    .byte 0, 0, <$72E3, >$72E3
    .byte 0, 0, <$72E3, >$72E3
    .byte 0, 0, <$6EC4, >$6EC4
    .byte 0, 0, <$6EC4, >$6EC4
    .byte 0, 0, <$6EC4, >$6EC4
    .byte 0, 0, <$6EC4, >$6EC4
    .byte 0, 0, <$6EA4, >$6EA4
    .byte 0, 0, <$6EA4, >$6EA4
    .byte 0, 0, <$6EA4, >$6EA4
    .byte 0, 0, <$6AA5, >$6AA5
    .byte 0, 0, <$6A85, >$6A85
    .byte 0, 0, <$6A85, >$6A85
    .byte 0, 0, <$6A85, >$6A85
    .byte 0, 0, <$6A65, >$6A65
    .byte 0, 0, <$6A65, >$6A65
    .byte 0, 0, <$6A65, >$6A65
    .byte 0, 0, <$6A65, >$6A65
    .byte 0, 0, <$6646, >$6646
    .byte 0, 0, <$6646, >$6646
    .byte 0, 0, <$6646, >$6646
    .byte 0, 0, <$6626, >$6626
    .byte 0, 0, <$6626, >$6626
    .byte 0, 0, <$6626, >$6626
    .byte 0, 0, <$6626, >$6626
    .byte 0, 0, <$6207, >$6207
    .byte 0, 0, <$6207, >$6207
    .byte 0, 0, <$6207, >$6207
    .byte 0, 0, <$6207, >$6207
    .byte 0, 0, <$61E7, >$61E7
    .byte 0, 0, <$61E7, >$61E7
    .byte 0, 0, <$61E7, >$61E7
    .byte 0, 0, <$5DC8, >$5DC8
    .byte 0, 0, <$5DC8, >$5DC8
    .byte 0, 0, <$5DC8, >$5DC8
    .byte 0, 0, <$5DC8, >$5DC8
    .byte 0, 0, <$5DA8, >$5DA8
    .byte 0, 0, <$5DA8, >$5DA8
    .byte 0, 0, <$5DA8, >$5DA8
    .byte 0, 0, <$59A9, >$59A9
    .byte 0, 0, <$5989, >$5989
    .byte 0, 0, <$5989, >$5989
    .byte 0, 0, <$5989, >$5989
    .byte 0, 0, <$5969, >$5969
    .byte 0, 0, <$5969, >$5969
    .byte 0, 0, <$5969, >$5969
    .byte 0, 0, <$556A, >$556A
    .byte 0, 0, <$554A, >$554A
    .byte 0, 0, <$554A, >$554A
    .byte 0, 0, <$554A, >$554A
    .byte 0, 0, <$552A, >$552A
    .byte 0, 0, <$552A, >$552A
    .byte 0, 0, <$552A, >$552A
    .byte 0, 0, <$552A, >$552A
    .byte 0, 0, <$510B, >$510B
    .byte 0, 0, <$510B, >$510B
    .byte 0, 0, <$510B, >$510B
    .byte 0, 0, <$510B, >$510B
    .byte 0, 0, <$50EB, >$50EB
    .byte 0, 0, <$50EB, >$50EB
    .byte 0, 0, <$50EB, >$50EB
    .byte 0, 0, <$4CCC, >$4CCC
    .byte 0, 0, <$4CCC, >$4CCC
    .byte 0, 0, <$4CCC, >$4CCC
    .byte 0, 0, <$4CCC, >$4CCC
    .byte 0, 0, <$4CAC, >$4CAC
    .byte 0, 0, <$4CAC, >$4CAC
    .byte 0, 0, <$4CAC, >$4CAC
    .byte 0, 0, <$488D, >$488D
    .byte 0, 0, <$488D, >$488D
    .byte 0, 0, <$488D, >$488D
    .byte 0, 0, <$488D, >$488D
    .byte 0, 0, <$486D, >$486D
    .byte 0, 0, <$486D, >$486D
    .byte 0, 0, <$486D, >$486D
    .byte 0, 0, <$446E, >$446E
    .byte 0, 0, <$444E, >$444E
    .byte 0, 0, <$444E, >$444E
    .byte 0, 0, <$444E, >$444E
    .byte 0, 0, <$442E, >$442E
    .byte 0, 0, <$442E, >$442E
    .byte 0, 0, <$442E, >$442E
    .byte 0, 0, <$402F, >$402F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$3C30, >$3C30
    .byte 0, 0, <$3C30, >$3C30
    .byte 0, 0, <$3C30, >$3C30
    .byte 0, 0, <$3C30, >$3C30
    .byte 0, 0, <$3C50, >$3C50
    .byte 0, 0, <$3C50, >$3C50
    .byte 0, 0, <$3C50, >$3C50
    .byte 0, 0, <$3871, >$3871
    .byte 0, 0, <$3871, >$3871
    .byte 0, 0, <$3871, >$3871
    .byte 0, 0, <$3871, >$3871
    .byte 0, 0, <$3891, >$3891
    .byte 0, 0, <$3891, >$3891
    .byte 0, 0, <$3891, >$3891
    .byte 0, 0, <$3492, >$3492
    .byte 0, 0, <$34B2, >$34B2
    .byte 0, 0, <$34B2, >$34B2
    .byte 0, 0, <$34B2, >$34B2
    .byte 0, 0, <$34D2, >$34D2
    .byte 0, 0, <$34D2, >$34D2
    .byte 0, 0, <$34D2, >$34D2
    .byte 0, 0, <$30D3, >$30D3
    .byte 0, 0, <$30F3, >$30F3
    .byte 0, 0, <$30F3, >$30F3
    .byte 0, 0, <$30F3, >$30F3
    .byte 0, 0, <$3113, >$3113
    .byte 0, 0, <$3113, >$3113
    .byte 0, 0, <$3113, >$3113
    .byte 0, 0, <$2D14, >$2D14
    .byte 0, 0, <$2D34, >$2D34
    .byte 0, 0, <$2D34, >$2D34
    .byte 0, 0, <$2D34, >$2D34
    .byte 0, 0, <$2D34, >$2D34
    .byte 0, 0, <$2D54, >$2D54
    .byte 0, 0, <$2D54, >$2D54
    .byte 0, 0, <$2D54, >$2D54
    .byte 0, 0, <$2975, >$2975
    .byte 0, 0, <$2975, >$2975
    .byte 0, 0, <$2975, >$2975
    .byte 0, 0, <$2975, >$2975
    .byte 0, 0, <$2995, >$2995
    .byte 0, 0, <$2995, >$2995
    .byte 0, 0, <$2995, >$2995
    .byte 0, 0, <$25B6, >$25B6
    .byte 0, 0, <$25B6, >$25B6
    .byte 0, 0, <$25B6, >$25B6
    .byte 0, 0, <$25B6, >$25B6
    .byte 0, 0, <$25D6, >$25D6
    .byte 0, 0, <$25D6, >$25D6
    .byte 0, 0, <$25D6, >$25D6
    .byte 0, 0, <$21D7, >$21D7
    .byte 0, 0, <$21F7, >$21F7
    .byte 0, 0, <$21F7, >$21F7
    .byte 0, 0, <$21F7, >$21F7
    .byte 0, 0, <$2217, >$2217
    .byte 0, 0, <$2217, >$2217
    .byte 0, 0, <$2217, >$2217
    .byte 0, 0, <$1E18, >$1E18
    .byte 0, 0, <$1E38, >$1E38
    .byte 0, 0, <$1E38, >$1E38
    .byte 0, 0, <$1E38, >$1E38
    .byte 0, 0, <$1E38, >$1E38
    .byte 0, 0, <$1E58, >$1E58
    .byte 0, 0, <$1E58, >$1E58
    .byte 0, 0, <$1A59, >$1A59
    .byte 0, 0, <$1A79, >$1A79
    .byte 0, 0, <$1A79, >$1A79
    .byte 0, 0, <$1A79, >$1A79
    .byte 0, 0, <$1A79, >$1A79
    .byte 0, 0, <$1A99, >$1A99
    .byte 0, 0, <$1A99, >$1A99
    .byte 0, 0, <$1A99, >$1A99
    .byte 0, 0, <$16BA, >$16BA
    .byte 0, 0, <$16BA, >$16BA
    .byte 0, 0, <$16BA, >$16BA
    .byte 0, 0, <$16BA, >$16BA
    .byte 0, 0, <$16DA, >$16DA
    .byte 0, 0, <$16DA, >$16DA
    .byte 0, 0, <$16DA, >$16DA
    .byte 0, 0, <$12DB, >$12DB
    .byte 0, 0, <$12FB, >$12FB
    .byte 0, 0, <$12FB, >$12FB
    .byte 0, 0, <$12FB, >$12FB
    .byte 0, 0, <$131B, >$131B
    .byte 0, 0, <$131B, >$131B
    .byte 0, 0, <$131B, >$131B
    .byte 0, 0, <$0F1C, >$0F1C
    .byte 0, 0, <$0F3C, >$0F3C
    .byte 0, 0, <$0F3C, >$0F3C
    .byte 0, 0, <$0F3C, >$0F3C
    .byte 0, 0, <$0F5C, >$0F5C
    .byte 0, 0, <$0F5C, >$0F5C
    .byte 0, 0, <$0F5C, >$0F5C
    .byte 0, 0, <$0B5D, >$0B5D
    .byte 0, 0, <$0B7D, >$0B7D
    .byte 0, 0, <$0B7D, >$0B7D
    .byte 0, 0, <$0B7D, >$0B7D
    .byte 0, 0, <$0B7D, >$0B7D
    .byte 0, 0, <$0B9D, >$0B9D
    .byte 0, 0, <$0B9D, >$0B9D
    .byte 0, 0, <$079E, >$079E
    .byte 0, 0, <$07BE, >$07BE
    .byte 0, 0, <$07BE, >$07BE
    .byte 0, 0, <$07BE, >$07BE
    .byte 0, 0, <$07BE, >$07BE
    .byte 0, 0, <$07DE, >$07DE
    .byte 0, 0, <$07DE, >$07DE
    .byte 0, 0, <$03DF, >$03DF
    .byte 0, 0, <$7FE0, >$7FE0
    .byte 0, 0, <$7FC0, >$7FC0
    .byte 0, 0, <$7FC0, >$7FC0
    .byte 0, 0, <$7FC0, >$7FC0
    .byte 0, 0, <$7FA0, >$7FA0
    .byte 0, 0, <$7FA0, >$7FA0
    .byte 0, 0, <$7FA0, >$7FA0
    .byte 0, 0, <$7FA0, >$7FA0
    .byte 0, 0, <$7B81, >$7B81
    .byte 0, 0, <$7B81, >$7B81
    .byte 0, 0, <$7B81, >$7B81
    .byte 0, 0, <$7B61, >$7B61
    .byte 0, 0, <$7B61, >$7B61
    .byte 0, 0, <$7B61, >$7B61
    .byte 0, 0, <$7B61, >$7B61
    .byte 0, 0, <$7742, >$7742
    .byte 0, 0, <$7742, >$7742
    .byte 0, 0, <$7742, >$7742
    .byte 0, 0, <$7742, >$7742
    .byte 0, 0, <$7722, >$7722
    .byte 0, 0, <$7722, >$7722
    .byte 0, 0, <$7722, >$7722
    .byte 0, 0, <$7303, >$7303
    .byte 0, 0, <$7303, >$7303
    .byte 0, 0, <$7303, >$7303
    .byte 0, 0, <$7303, >$7303
    .byte 0, 0, <$72E3, >$72E3
    .byte 0, 0, <$72E3, >$72E3
    .byte 0, 0, <$72E3, >$72E3
    .byte 0, 0, <$6EC4, >$6EC4
    .byte 0, 0, <$6EC4, >$6EC4
    .byte 0, 0, <$6EC4, >$6EC4
    .byte 0, 0, <$6EC4, >$6EC4
    .byte 0, 0, <$6EA4, >$6EA4
    .byte 0, 0, <$6EA4, >$6EA4
    .byte 0, 0, <$6EA4, >$6EA4
    .byte 0, 0, <$6AA5, >$6AA5
    .byte 0, 0, <$6A85, >$6A85
    .byte 0, 0, <$6A85, >$6A85
    .byte 0, 0, <$6A85, >$6A85
    .byte 0, 0, <$6A65, >$6A65
    .byte 0, 0, <$6A65, >$6A65
    .byte 0, 0, <$6A65, >$6A65
    .byte 0, 0, <$6A65, >$6A65
    .byte 0, 0, <$6646, >$6646
    .byte 0, 0, <$6646, >$6646
    .byte 0, 0, <$6646, >$6646
    .byte 0, 0, <$6626, >$6626
    .byte 0, 0, <$6626, >$6626
    .byte 0, 0, <$6626, >$6626
    .byte 0, 0, <$6626, >$6626
    .byte 0, 0, <$6207, >$6207
    .byte 0, 0, <$6207, >$6207
    .byte 0, 0, <$6207, >$6207
    .byte 0, 0, <$6207, >$6207
    .byte 0, 0, <$61E7, >$61E7
    .byte 0, 0, <$61E7, >$61E7
    .byte 0, 0, <$61E7, >$61E7
    .byte 0, 0, <$5DC8, >$5DC8
    .byte 0, 0, <$5DC8, >$5DC8
    .byte 0, 0, <$5DC8, >$5DC8
    .byte 0, 0, <$5DC8, >$5DC8
    .byte 0, 0, <$5DA8, >$5DA8
    .byte 0, 0, <$5DA8, >$5DA8
    .byte 0, 0, <$5DA8, >$5DA8
    .byte 0, 0, <$59A9, >$59A9
    .byte 0, 0, <$5989, >$5989
    .byte 0, 0, <$5989, >$5989
    .byte 0, 0, <$5989, >$5989
    .byte 0, 0, <$5969, >$5969
    .byte 0, 0, <$5969, >$5969
    .byte 0, 0, <$5969, >$5969
    .byte 0, 0, <$556A, >$556A
    .byte 0, 0, <$554A, >$554A
    .byte 0, 0, <$554A, >$554A
    .byte 0, 0, <$554A, >$554A
    .byte 0, 0, <$552A, >$552A
    .byte 0, 0, <$552A, >$552A
    .byte 0, 0, <$552A, >$552A
    .byte 0, 0, <$552A, >$552A
    .byte 0, 0, <$510B, >$510B
    .byte 0, 0, <$510B, >$510B
    .byte 0, 0, <$510B, >$510B
    .byte 0, 0, <$510B, >$510B
    .byte 0, 0, <$50EB, >$50EB
    .byte 0, 0, <$50EB, >$50EB
    .byte 0, 0, <$50EB, >$50EB
    .byte 0, 0, <$4CCC, >$4CCC
    .byte 0, 0, <$4CCC, >$4CCC
    .byte 0, 0, <$4CCC, >$4CCC
    .byte 0, 0, <$4CCC, >$4CCC
    .byte 0, 0, <$4CAC, >$4CAC
    .byte 0, 0, <$4CAC, >$4CAC
    .byte 0, 0, <$4CAC, >$4CAC
    .byte 0, 0, <$488D, >$488D
    .byte 0, 0, <$488D, >$488D
    .byte 0, 0, <$488D, >$488D
    .byte 0, 0, <$488D, >$488D
    .byte 0, 0, <$486D, >$486D
    .byte 0, 0, <$486D, >$486D
    .byte 0, 0, <$486D, >$486D
    .byte 0, 0, <$446E, >$446E
    .byte 0, 0, <$444E, >$444E
    .byte 0, 0, <$444E, >$444E
    .byte 0, 0, <$444E, >$444E
    .byte 0, 0, <$442E, >$442E
    .byte 0, 0, <$442E, >$442E
    .byte 0, 0, <$442E, >$442E
    .byte 0, 0, <$402F, >$402F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$400F, >$400F
    .byte 0, 0, <$3C30, >$3C30
    .byte 0, 0, <$3C30, >$3C30
    .byte 0, 0, <$3C30, >$3C30
    .byte 0, 0, <$3C30, >$3C30
    .byte 0, 0, <$3C50, >$3C50
    .byte 0, 0, <$3C50, >$3C50
    .byte 0, 0, <$3C50, >$3C50
    .byte 0, 0, <$3871, >$3871
    .byte 0, 0, <$3871, >$3871
    .byte 0, 0, <$3871, >$3871
    .byte 0, 0, <$3871, >$3871
    .byte 0, 0, <$3891, >$3891
    .byte 0, 0, <$3891, >$3891
    .byte 0, 0, <$3891, >$3891
    .byte 0, 0, <$3492, >$3492
    .byte 0, 0, <$34B2, >$34B2
    .byte 0, 0, <$34B2, >$34B2
    .byte 0, 0, <$34B2, >$34B2
    .byte 0, 0, <$34D2, >$34D2
    .byte 0, 0, <$34D2, >$34D2
    .byte 0, 0, <$34D2, >$34D2
    .byte 0, 0, <$30D3, >$30D3
    .byte 0, 0, <$30F3, >$30F3
    .byte 0, 0, <$30F3, >$30F3
    .byte 0, 0, <$30F3, >$30F3
    .byte 0, 0, <$3113, >$3113
    .byte 0, 0, <$3113, >$3113
    .byte 0, 0, <$3113, >$3113
    .byte 0, 0, <$2D14, >$2D14
    .byte 0, 0, <$2D34, >$2D34
    .byte 0, 0, <$2D34, >$2D34
    .byte 0, 0, <$2D34, >$2D34
    .byte 0, 0, <$2D34, >$2D34
    .byte 0, 0, <$2D54, >$2D54
    .byte 0, 0, <$2D54, >$2D54
    .byte 0, 0, <$2D54, >$2D54
    .byte 0, 0, <$2975, >$2975
    .byte 0, 0, <$2975, >$2975
    .byte 0, 0, <$2975, >$2975
    .byte 0, 0, <$2975, >$2975
    .byte 0, 0, <$2995, >$2995
    .byte 0, 0, <$2995, >$2995
    .byte 0, 0, <$2995, >$2995
    .byte 0, 0, <$25B6, >$25B6
    .byte 0, 0, <$25B6, >$25B6
    .byte 0, 0, <$25B6, >$25B6
    .byte 0, 0, <$25B6, >$25B6
    .byte 0, 0, <$25D6, >$25D6
    .byte 0, 0, <$25D6, >$25D6
    .byte 0, 0, <$25D6, >$25D6
    .byte 0, 0, <$21D7, >$21D7
    .byte 0, 0, <$21F7, >$21F7
    .byte 0, 0, <$21F7, >$21F7
    .byte 0, 0, <$21F7, >$21F7
    .byte 0, 0, <$2217, >$2217
    .byte 0, 0, <$2217, >$2217
    .byte 0, 0, <$2217, >$2217
    .byte 0, 0, <$1E18, >$1E18
    .byte 0, 0, <$1E38, >$1E38
    .byte 0, 0, <$1E38, >$1E38
    .byte 0, 0, <$1E38, >$1E38
    .byte 0, 0, <$1E38, >$1E38
    .byte 0, 0, <$1E58, >$1E58
    .byte 0, 0, <$1E58, >$1E58
    .byte 0, 0, <$1A59, >$1A59
    .byte 0, 0, <$1A79, >$1A79
    .byte 0, 0, <$1A79, >$1A79
    .byte 0, 0, <$1A79, >$1A79
    .byte 0, 0, <$1A79, >$1A79
    .byte 0, 0, <$1A99, >$1A99
    .byte 0, 0, <$1A99, >$1A99
    .byte 0, 0, <$1A99, >$1A99
    .byte 0, 0, <$16BA, >$16BA
    .byte 0, 0, <$16BA, >$16BA
    .byte 0, 0, <$16BA, >$16BA
    .byte 0, 0, <$16BA, >$16BA
    .byte 0, 0, <$16DA, >$16DA
    .byte 0, 0, <$16DA, >$16DA
    .byte 0, 0, <$16DA, >$16DA
    .byte 0, 0, <$12DB, >$12DB
    .byte 0, 0, <$12FB, >$12FB
    .byte 0, 0, <$12FB, >$12FB
    .byte 0, 0, <$12FB, >$12FB
    .byte 0, 0, <$131B, >$131B
    .byte 0, 0, <$131B, >$131B
    .byte 0, 0, <$131B, >$131B
    .byte 0, 0, <$0F1C, >$0F1C
    .byte 0, 0, <$0F3C, >$0F3C
    .byte 0, 0, <$0F3C, >$0F3C
    .byte 0, 0, <$0F3C, >$0F3C
    .byte 0, 0, <$0F5C, >$0F5C
    .byte 0, 0, <$0F5C, >$0F5C
    .byte 0, 0, <$0F5C, >$0F5C
    .byte 0, 0, <$0B5D, >$0B5D
    .byte 0, 0, <$0B7D, >$0B7D
    .byte 0, 0, <$0B7D, >$0B7D
    .byte 0, 0, <$0B7D, >$0B7D
    .byte 0, 0, <$0B7D, >$0B7D
    .byte 0, 0, <$0B9D, >$0B9D
    .byte 0, 0, <$0B9D, >$0B9D
    .byte 0, 0, <$079E, >$079E
    .byte 0, 0, <$07BE, >$07BE
    .byte 0, 0, <$07BE, >$07BE
    .byte 0, 0, <$07BE, >$07BE
    .byte 0, 0, <$07BE, >$07BE
    .byte 0, 0, <$07DE, >$07DE
    .byte 0, 0, <$07DE, >$07DE
    .byte 0, 0, <$03DF, >$03DF

.include "header.inc"
