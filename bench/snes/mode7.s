; Mode 7 turning every frame: a 128 x 128 map of squares of sixteen tiles, turned a step further
; about the screen's centre at each vertical blank (the matrix from a table of 256 turns), and a
; little CPU work a frame.

.include "snes.inc"
.include "picture.inc"
.include "bench.inc"

.segment "CODE"

frame_work:
    rts

main:
    sep #$20
    .a8
    rep #$10
    .i16
    load_cgram 0, palette7, 512
    load_vram_low $0000, map7, 16384
    load_vram_high $0000, tiles7, tiles7_end - tiles7
    lda #$07
    sta BGMODE_
    lda #$01
    sta TM
    stz M7SEL
    rep #$20
    .a16
    lda #512
    write_twice M7X
    write_twice M7Y
    lda #512 - 128
    write_twice BG1HOFS
    lda #512 - 112
    write_twice BG1VOFS
    sep #$20
    .a8
    run_frames frame_work

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    phx
    lda RDNMI
    inc frame
    lda frame
    and #$00FF
    asl a
    asl a
    asl a
    tax
    lda f:turns,x
    write_twice M7A
    lda f:turns + 2,x
    write_twice M7B
    lda f:turns + 4,x
    write_twice M7C
    lda f:turns + 6,x
    write_twice M7D
    plx
    pla
    rti

.segment "RODATA"
; Turn f: M7A, M7B, M7C, M7D of a turn by 2 pi f / 256 (8.8 fixed point, rounded).
turns:
    .word $0100, $0000, $0000, $0100
    .word $0100, $0006, $FFFA, $0100
    .word $0100, $000D, $FFF3, $0100
    .word $00FF, $0013, $FFED, $00FF
    .word $00FF, $0019, $FFE7, $00FF
    .word $00FE, $001F, $FFE1, $00FE
    .word $00FD, $0026, $FFDA, $00FD
    .word $00FC, $002C, $FFD4, $00FC
    .word $00FB, $0032, $FFCE, $00FB
    .word $00FA, $0038, $FFC8, $00FA
    .word $00F8, $003E, $FFC2, $00F8
    .word $00F7, $0044, $FFBC, $00F7
    .word $00F5, $004A, $FFB6, $00F5
    .word $00F3, $0050, $FFB0, $00F3
    .word $00F1, $0056, $FFAA, $00F1
    .word $00EF, $005C, $FFA4, $00EF
    .word $00ED, $0062, $FF9E, $00ED
    .word $00EA, $0068, $FF98, $00EA
    .word $00E7, $006D, $FF93, $00E7
    .word $00E5, $0073, $FF8D, $00E5
    .word $00E2, $0079, $FF87, $00E2
    .word $00DF, $007E, $FF82, $00DF
    .word $00DC, $0084, $FF7C, $00DC
    .word $00D8, $0089, $FF77, $00D8
    .word $00D5, $008E, $FF72, $00D5
    .word $00D1, $0093, $FF6D, $00D1
    .word $00CE, $0098, $FF68, $00CE
    .word $00CA, $009D, $FF63, $00CA
    .word $00C6, $00A2, $FF5E, $00C6
    .word $00C2, $00A7, $FF59, $00C2
    .word $00BE, $00AC, $FF54, $00BE
    .word $00B9, $00B1, $FF4F, $00B9
    .word $00B5, $00B5, $FF4B, $00B5
    .word $00B1, $00B9, $FF47, $00B1
    .word $00AC, $00BE, $FF42, $00AC
    .word $00A7, $00C2, $FF3E, $00A7
    .word $00A2, $00C6, $FF3A, $00A2
    .word $009D, $00CA, $FF36, $009D
    .word $0098, $00CE, $FF32, $0098
    .word $0093, $00D1, $FF2F, $0093
    .word $008E, $00D5, $FF2B, $008E
    .word $0089, $00D8, $FF28, $0089
    .word $0084, $00DC, $FF24, $0084
    .word $007E, $00DF, $FF21, $007E
    .word $0079, $00E2, $FF1E, $0079
    .word $0073, $00E5, $FF1B, $0073
    .word $006D, $00E7, $FF19, $006D
    .word $0068, $00EA, $FF16, $0068
    .word $0062, $00ED, $FF13, $0062
    .word $005C, $00EF, $FF11, $005C
    .word $0056, $00F1, $FF0F, $0056
    .word $0050, $00F3, $FF0D, $0050
    .word $004A, $00F5, $FF0B, $004A
    .word $0044, $00F7, $FF09, $0044
    .word $003E, $00F8, $FF08, $003E
    .word $0038, $00FA, $FF06, $0038
    .word $0032, $00FB, $FF05, $0032
    .word $002C, $00FC, $FF04, $002C
    .word $0026, $00FD, $FF03, $0026
    .word $001F, $00FE, $FF02, $001F
    .word $0019, $00FF, $FF01, $0019
    .word $0013, $00FF, $FF01, $0013
    .word $000D, $0100, $FF00, $000D
    .word $0006, $0100, $FF00, $0006
    .word $0000, $0100, $FF00, $0000
    .word $FFFA, $0100, $FF00, $FFFA
    .word $FFF3, $0100, $FF00, $FFF3
    .word $FFED, $00FF, $FF01, $FFED
    .word $FFE7, $00FF, $FF01, $FFE7
    .word $FFE1, $00FE, $FF02, $FFE1
    .word $FFDA, $00FD, $FF03, $FFDA
    .word $FFD4, $00FC, $FF04, $FFD4
    .word $FFCE, $00FB, $FF05, $FFCE
    .word $FFC8, $00FA, $FF06, $FFC8
    .word $FFC2, $00F8, $FF08, $FFC2
    .word $FFBC, $00F7, $FF09, $FFBC
    .word $FFB6, $00F5, $FF0B, $FFB6
    .word $FFB0, $00F3, $FF0D, $FFB0
    .word $FFAA, $00F1, $FF0F, $FFAA
    .word $FFA4, $00EF, $FF11, $FFA4
    .word $FF9E, $00ED, $FF13, $FF9E
    .word $FF98, $00EA, $FF16, $FF98
    .word $FF93, $00E7, $FF19, $FF93
    .word $FF8D, $00E5, $FF1B, $FF8D
    .word $FF87, $00E2, $FF1E, $FF87
    .word $FF82, $00DF, $FF21, $FF82
    .word $FF7C, $00DC, $FF24, $FF7C
    .word $FF77, $00D8, $FF28, $FF77
    .word $FF72, $00D5, $FF2B, $FF72
    .word $FF6D, $00D1, $FF2F, $FF6D
    .word $FF68, $00CE, $FF32, $FF68
    .word $FF63, $00CA, $FF36, $FF63
    .word $FF5E, $00C6, $FF3A, $FF5E
    .word $FF59, $00C2, $FF3E, $FF59
    .word $FF54, $00BE, $FF42, $FF54
    .word $FF4F, $00B9, $FF47, $FF4F
    .word $FF4B, $00B5, $FF4B, $FF4B
    .word $FF47, $00B1, $FF4F, $FF47
    .word $FF42, $00AC, $FF54, $FF42
    .word $FF3E, $00A7, $FF59, $FF3E
    .word $FF3A, $00A2, $FF5E, $FF3A
    .word $FF36, $009D, $FF63, $FF36
    .word $FF32, $0098, $FF68, $FF32
    .word $FF2F, $0093, $FF6D, $FF2F
    .word $FF2B, $008E, $FF72, $FF2B
    .word $FF28, $0089, $FF77, $FF28
    .word $FF24, $0084, $FF7C, $FF24
    .word $FF21, $007E, $FF82, $FF21
    .word $FF1E, $0079, $FF87, $FF1E
    .word $FF1B, $0073, $FF8D, $FF1B
    .word $FF19, $006D, $FF93, $FF19
    .word $FF16, $0068, $FF98, $FF16
    .word $FF13, $0062, $FF9E, $FF13
    .word $FF11, $005C, $FFA4, $FF11
    .word $FF0F, $0056, $FFAA, $FF0F
    .word $FF0D, $0050, $FFB0, $FF0D
    .word $FF0B, $004A, $FFB6, $FF0B
    .word $FF09, $0044, $FFBC, $FF09
    .word $FF08, $003E, $FFC2, $FF08
    .word $FF06, $0038, $FFC8, $FF06
    .word $FF05, $0032, $FFCE, $FF05
    .word $FF04, $002C, $FFD4, $FF04
    .word $FF03, $0026, $FFDA, $FF03
    .word $FF02, $001F, $FFE1, $FF02
    .word $FF01, $0019, $FFE7, $FF01
    .word $FF01, $0013, $FFED, $FF01
    .word $FF00, $000D, $FFF3, $FF00
    .word $FF00, $0006, $FFFA, $FF00
    .word $FF00, $0000, $0000, $FF00
    .word $FF00, $FFFA, $0006, $FF00
    .word $FF00, $FFF3, $000D, $FF00
    .word $FF01, $FFED, $0013, $FF01
    .word $FF01, $FFE7, $0019, $FF01
    .word $FF02, $FFE1, $001F, $FF02
    .word $FF03, $FFDA, $0026, $FF03
    .word $FF04, $FFD4, $002C, $FF04
    .word $FF05, $FFCE, $0032, $FF05
    .word $FF06, $FFC8, $0038, $FF06
    .word $FF08, $FFC2, $003E, $FF08
    .word $FF09, $FFBC, $0044, $FF09
    .word $FF0B, $FFB6, $004A, $FF0B
    .word $FF0D, $FFB0, $0050, $FF0D
    .word $FF0F, $FFAA, $0056, $FF0F
    .word $FF11, $FFA4, $005C, $FF11
    .word $FF13, $FF9E, $0062, $FF13
    .word $FF16, $FF98, $0068, $FF16
    .word $FF19, $FF93, $006D, $FF19
    .word $FF1B, $FF8D, $0073, $FF1B
    .word $FF1E, $FF87, $0079, $FF1E
    .word $FF21, $FF82, $007E, $FF21
    .word $FF24, $FF7C, $0084, $FF24
    .word $FF28, $FF77, $0089, $FF28
    .word $FF2B, $FF72, $008E, $FF2B
    .word $FF2F, $FF6D, $0093, $FF2F
    .word $FF32, $FF68, $0098, $FF32
    .word $FF36, $FF63, $009D, $FF36
    .word $FF3A, $FF5E, $00A2, $FF3A
    .word $FF3E, $FF59, $00A7, $FF3E
    .word $FF42, $FF54, $00AC, $FF42
    .word $FF47, $FF4F, $00B1, $FF47
    .word $FF4B, $FF4B, $00B5, $FF4B
    .word $FF4F, $FF47, $00B9, $FF4F
    .word $FF54, $FF42, $00BE, $FF54
    .word $FF59, $FF3E, $00C2, $FF59
    .word $FF5E, $FF3A, $00C6, $FF5E
    .word $FF63, $FF36, $00CA, $FF63
    .word $FF68, $FF32, $00CE, $FF68
    .word $FF6D, $FF2F, $00D1, $FF6D
    .word $FF72, $FF2B, $00D5, $FF72
    .word $FF77, $FF28, $00D8, $FF77
    .word $FF7C, $FF24, $00DC, $FF7C
    .word $FF82, $FF21, $00DF, $FF82
    .word $FF87, $FF1E, $00E2, $FF87
    .word $FF8D, $FF1B, $00E5, $FF8D
    .word $FF93, $FF19, $00E7, $FF93
    .word $FF98, $FF16, $00EA, $FF98
    .word $FF9E, $FF13, $00ED, $FF9E
    .word $FFA4, $FF11, $00EF, $FFA4
    .word $FFAA, $FF0F, $00F1, $FFAA
    .word $FFB0, $FF0D, $00F3, $FFB0
    .word $FFB6, $FF0B, $00F5, $FFB6
    .word $FFBC, $FF09, $00F7, $FFBC
    .word $FFC2, $FF08, $00F8, $FFC2
    .word $FFC8, $FF06, $00FA, $FFC8
    .word $FFCE, $FF05, $00FB, $FFCE
    .word $FFD4, $FF04, $00FC, $FFD4
    .word $FFDA, $FF03, $00FD, $FFDA
    .word $FFE1, $FF02, $00FE, $FFE1
    .word $FFE7, $FF01, $00FF, $FFE7
    .word $FFED, $FF01, $00FF, $FFED
    .word $FFF3, $FF00, $0100, $FFF3
    .word $FFFA, $FF00, $0100, $FFFA
    .word $0000, $FF00, $0100, $0000
    .word $0006, $FF00, $0100, $0006
    .word $000D, $FF00, $0100, $000D
    .word $0013, $FF01, $00FF, $0013
    .word $0019, $FF01, $00FF, $0019
    .word $001F, $FF02, $00FE, $001F
    .word $0026, $FF03, $00FD, $0026
    .word $002C, $FF04, $00FC, $002C
    .word $0032, $FF05, $00FB, $0032
    .word $0038, $FF06, $00FA, $0038
    .word $003E, $FF08, $00F8, $003E
    .word $0044, $FF09, $00F7, $0044
    .word $004A, $FF0B, $00F5, $004A
    .word $0050, $FF0D, $00F3, $0050
    .word $0056, $FF0F, $00F1, $0056
    .word $005C, $FF11, $00EF, $005C
    .word $0062, $FF13, $00ED, $0062
    .word $0068, $FF16, $00EA, $0068
    .word $006D, $FF19, $00E7, $006D
    .word $0073, $FF1B, $00E5, $0073
    .word $0079, $FF1E, $00E2, $0079
    .word $007E, $FF21, $00DF, $007E
    .word $0084, $FF24, $00DC, $0084
    .word $0089, $FF28, $00D8, $0089
    .word $008E, $FF2B, $00D5, $008E
    .word $0093, $FF2F, $00D1, $0093
    .word $0098, $FF32, $00CE, $0098
    .word $009D, $FF36, $00CA, $009D
    .word $00A2, $FF3A, $00C6, $00A2
    .word $00A7, $FF3E, $00C2, $00A7
    .word $00AC, $FF42, $00BE, $00AC
    .word $00B1, $FF47, $00B9, $00B1
    .word $00B5, $FF4B, $00B5, $00B5
    .word $00B9, $FF4F, $00B1, $00B9
    .word $00BE, $FF54, $00AC, $00BE
    .word $00C2, $FF59, $00A7, $00C2
    .word $00C6, $FF5E, $00A2, $00C6
    .word $00CA, $FF63, $009D, $00CA
    .word $00CE, $FF68, $0098, $00CE
    .word $00D1, $FF6D, $0093, $00D1
    .word $00D5, $FF72, $008E, $00D5
    .word $00D8, $FF77, $0089, $00D8
    .word $00DC, $FF7C, $0084, $00DC
    .word $00DF, $FF82, $007E, $00DF
    .word $00E2, $FF87, $0079, $00E2
    .word $00E5, $FF8D, $0073, $00E5
    .word $00E7, $FF93, $006D, $00E7
    .word $00EA, $FF98, $0068, $00EA
    .word $00ED, $FF9E, $0062, $00ED
    .word $00EF, $FFA4, $005C, $00EF
    .word $00F1, $FFAA, $0056, $00F1
    .word $00F3, $FFB0, $0050, $00F3
    .word $00F5, $FFB6, $004A, $00F5
    .word $00F7, $FFBC, $0044, $00F7
    .word $00F8, $FFC2, $003E, $00F8
    .word $00FA, $FFC8, $0038, $00FA
    .word $00FB, $FFCE, $0032, $00FB
    .word $00FC, $FFD4, $002C, $00FC
    .word $00FD, $FFDA, $0026, $00FD
    .word $00FE, $FFE1, $001F, $00FE
    .word $00FF, $FFE7, $0019, $00FF
    .word $00FF, $FFED, $0013, $00FF
    .word $0100, $FFF3, $000D, $0100
    .word $0100, $FFFA, $0006, $0100

.include "mode7_scene.inc"

.include "header.inc"
