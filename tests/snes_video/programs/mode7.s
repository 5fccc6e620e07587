; Mode 7: a 128 x 128 map of 32 x 32-pixel squares of sixteen tiles, turned and scaled a
; little more each frame about a centre that crosses the map's edge every 128 frames. Frames 0-127 repeat the map
; outside its edges, 128-191 show nothing there ($211A bit 7), 192-223 flip the screen
; horizontally, 224-255 both ways.

.include "snes.inc"
.include "picture.inc"

.segment "CODE"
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
    show

nmi_handler:
    rep #$30
    .a16
    .i16
    pha
    phx
    inc frame
    lda frame
    and #$00FF
    asl a
    asl a
    asl a
    tax
    lda f:matrices,x
    write_twice M7A
    lda f:matrices + 2,x
    write_twice M7B
    lda f:matrices + 4,x
    write_twice M7C
    lda f:matrices + 6,x
    write_twice M7D
    ; the centre at (8 frame mod 1024, 512), the screen's centre on it
    lda frame
    asl a
    asl a
    asl a
    and #$03FF
    write_twice M7X
    sec
    sbc #128
    write_twice BG1HOFS
    lda #512
    write_twice M7Y
    lda #512 - 112
    write_twice BG1VOFS
    lda frame
    and #$00FF
    ldx #$0000
    cmp #128
    bcc :+
    ldx #$0080
    cmp #192
    bcc :+
    ldx #$0001
    cmp #224
    bcc :+
    ldx #$0003
:   sep #$20
    .a8
    txa
    sta M7SEL
    rep #$20
    .a16
    plx
    pla
    rti

.segment "RODATA"
; Per frame: M7A, M7B, M7C, M7D of a turn by 2 pi f / 128 and a scale of 1 + sin(2 pi f / 96) / 2
; (8.8 fixed point, rounded).
matrices:
    .word $0100, $0000, $0000, $0100
    .word $00F8, $000C, $FFF4, $00F8
    .word $00EF, $0018, $FFE8, $00EF
    .word $00E7, $0022, $FFDE, $00E7
    .word $00DE, $002C, $FFD4, $00DE
    .word $00D6, $0036, $FFCA, $00D6
    .word $00CE, $003E, $FFC2, $00CE
    .word $00C5, $0047, $FFB9, $00C5
    .word $00BD, $004E, $FFB2, $00BD
    .word $00B5, $0056, $FFAA, $00B5
    .word $00AD, $005D, $FFA3, $00AD
    .word $00A5, $0063, $FF9D, $00A5
    .word $009D, $0069, $FF97, $009D
    .word $0095, $006F, $FF91, $0095
    .word $008E, $0074, $FF8C, $008E
    .word $0086, $0079, $FF87, $0086
    .word $007E, $007E, $FF82, $007E
    .word $0077, $0083, $FF7D, $0077
    .word $006F, $0087, $FF79, $006F
    .word $0067, $008C, $FF74, $0067
    .word $0060, $0090, $FF70, $0060
    .word $0058, $0093, $FF6D, $0058
    .word $0051, $0097, $FF69, $0051
    .word $0049, $009A, $FF66, $0049
    .word $0041, $009E, $FF62, $0041
    .word $003A, $00A1, $FF5F, $003A
    .word $0032, $00A4, $FF5C, $0032
    .word $002A, $00A7, $FF59, $002A
    .word $0022, $00A9, $FF57, $0022
    .word $0019, $00AC, $FF54, $0019
    .word $0011, $00AE, $FF52, $0011
    .word $0009, $00B1, $FF4F, $0009
    .word $0000, $00B3, $FF4D, $0000
    .word $FFF7, $00B5, $FF4B, $FFF7
    .word $FFEE, $00B6, $FF4A, $FFEE
    .word $FFE5, $00B8, $FF48, $FFE5
    .word $FFDB, $00B9, $FF47, $FFDB
    .word $FFD1, $00BB, $FF45, $FFD1
    .word $FFC7, $00BC, $FF44, $FFC7
    .word $FFBD, $00BD, $FF43, $FFBD
    .word $FFB2, $00BD, $FF43, $FFB2
    .word $FFA6, $00BE, $FF42, $FFA6
    .word $FF9B, $00BE, $FF42, $FF9B
    .word $FF8F, $00BD, $FF43, $FF8F
    .word $FF82, $00BC, $FF44, $FF82
    .word $FF75, $00BB, $FF45, $FF75
    .word $FF68, $00BA, $FF46, $FF68
    .word $FF5A, $00B8, $FF48, $FF5A
    .word $FF4B, $00B5, $FF4B, $FF4B
    .word $FF3C, $00B2, $FF4E, $FF3C
    .word $FF2C, $00AE, $FF52, $FF2C
    .word $FF1C, $00A9, $FF57, $FF1C
    .word $FF0C, $00A3, $FF5D, $FF0C
    .word $FEFA, $009D, $FF63, $FEFA
    .word $FEE9, $0095, $FF6B, $FEE9
    .word $FED7, $008D, $FF73, $FED7
    .word $FEC5, $0083, $FF7D, $FEC5
    .word $FEB2, $0077, $FF89, $FEB2
    .word $FEA0, $006B, $FF95, $FEA0
    .word $FE8E, $005D, $FFA3, $FE8E
    .word $FE7C, $004D, $FFB3, $FE7C
    .word $FE6A, $003C, $FFC4, $FE6A
    .word $FE5A, $002A, $FFD6, $FE5A
    .word $FE4A, $0015, $FFEB, $FE4A
    .word $FE3C, $0000, $0000, $FE3C
    .word $FE30, $FFE9, $0017, $FE30
    .word $FE27, $FFD1, $002F, $FE27
    .word $FE1F, $FFB9, $0047, $FE1F
    .word $FE1A, $FF9F, $0061, $FE1A
    .word $FE19, $FF86, $007A, $FE19
    .word $FE1A, $FF6D, $0093, $FE1A
    .word $FE1F, $FF54, $00AC, $FE1F
    .word $FE27, $FF3C, $00C4, $FE27
    .word $FE32, $FF26, $00DA, $FE32
    .word $FE40, $FF11, $00EF, $FE40
    .word $FE51, $FEFE, $0102, $FE51
    .word $FE64, $FEED, $0113, $FE64
    .word $FE79, $FEDE, $0122, $FE79
    .word $FE90, $FED2, $012E, $FE90
    .word $FEA8, $FEC8, $0138, $FEA8
    .word $FEC1, $FEC1, $013F, $FEC1
    .word $FEDA, $FEBB, $0145, $FEDA
    .word $FEF3, $FEB8, $0148, $FEF3
    .word $FF0C, $FEB7, $0149, $FF0C
    .word $FF24, $FEB7, $0149, $FF24
    .word $FF3C, $FEB8, $0148, $FF3C
    .word $FF53, $FEBB, $0145, $FF53
    .word $FF68, $FEC0, $0140, $FF68
    .word $FF7D, $FEC5, $013B, $FF7D
    .word $FF91, $FECB, $0135, $FF91
    .word $FFA4, $FED1, $012F, $FFA4
    .word $FFB6, $FED8, $0128, $FFB6
    .word $FFC7, $FEE0, $0120, $FFC7
    .word $FFD6, $FEE7, $0119, $FFD6
    .word $FFE5, $FEEF, $0111, $FFE5
    .word $FFF3, $FEF8, $0108, $FFF3
    .word $0000, $FF00, $0100, $0000
    .word $000C, $FF08, $00F8, $000C
    .word $0018, $FF11, $00EF, $0018
    .word $0022, $FF19, $00E7, $0022
    .word $002C, $FF22, $00DE, $002C
    .word $0036, $FF2A, $00D6, $0036
    .word $003E, $FF32, $00CE, $003E
    .word $0047, $FF3B, $00C5, $0047
    .word $004E, $FF43, $00BD, $004E
    .word $0056, $FF4B, $00B5, $0056
    .word $005D, $FF53, $00AD, $005D
    .word $0063, $FF5B, $00A5, $0063
    .word $0069, $FF63, $009D, $0069
    .word $006F, $FF6B, $0095, $006F
    .word $0074, $FF72, $008E, $0074
    .word $0079, $FF7A, $0086, $0079
    .word $007E, $FF82, $007E, $007E
    .word $0083, $FF89, $0077, $0083
    .word $0087, $FF91, $006F, $0087
    .word $008C, $FF99, $0067, $008C
    .word $0090, $FFA0, $0060, $0090
    .word $0093, $FFA8, $0058, $0093
    .word $0097, $FFAF, $0051, $0097
    .word $009A, $FFB7, $0049, $009A
    .word $009E, $FFBF, $0041, $009E
    .word $00A1, $FFC6, $003A, $00A1
    .word $00A4, $FFCE, $0032, $00A4
    .word $00A7, $FFD6, $002A, $00A7
    .word $00A9, $FFDE, $0022, $00A9
    .word $00AC, $FFE7, $0019, $00AC
    .word $00AE, $FFEF, $0011, $00AE
    .word $00B1, $FFF7, $0009, $00B1
    .word $00B3, $0000, $0000, $00B3
    .word $00B5, $0009, $FFF7, $00B5
    .word $00B6, $0012, $FFEE, $00B6
    .word $00B8, $001B, $FFE5, $00B8
    .word $00B9, $0025, $FFDB, $00B9
    .word $00BB, $002F, $FFD1, $00BB
    .word $00BC, $0039, $FFC7, $00BC
    .word $00BD, $0043, $FFBD, $00BD
    .word $00BD, $004E, $FFB2, $00BD
    .word $00BE, $005A, $FFA6, $00BE
    .word $00BE, $0065, $FF9B, $00BE
    .word $00BD, $0071, $FF8F, $00BD
    .word $00BC, $007E, $FF82, $00BC
    .word $00BB, $008B, $FF75, $00BB
    .word $00BA, $0098, $FF68, $00BA
    .word $00B8, $00A6, $FF5A, $00B8
    .word $00B5, $00B5, $FF4B, $00B5
    .word $00B2, $00C4, $FF3C, $00B2
    .word $00AE, $00D4, $FF2C, $00AE
    .word $00A9, $00E4, $FF1C, $00A9
    .word $00A3, $00F4, $FF0C, $00A3
    .word $009D, $0106, $FEFA, $009D
    .word $0095, $0117, $FEE9, $0095
    .word $008D, $0129, $FED7, $008D
    .word $0083, $013B, $FEC5, $0083
    .word $0077, $014E, $FEB2, $0077
    .word $006B, $0160, $FEA0, $006B
    .word $005D, $0172, $FE8E, $005D
    .word $004D, $0184, $FE7C, $004D
    .word $003C, $0196, $FE6A, $003C
    .word $002A, $01A6, $FE5A, $002A
    .word $0015, $01B6, $FE4A, $0015
    .word $0000, $01C4, $FE3C, $0000
    .word $FFE9, $01D0, $FE30, $FFE9
    .word $FFD1, $01D9, $FE27, $FFD1
    .word $FFB9, $01E1, $FE1F, $FFB9
    .word $FF9F, $01E6, $FE1A, $FF9F
    .word $FF86, $01E7, $FE19, $FF86
    .word $FF6D, $01E6, $FE1A, $FF6D
    .word $FF54, $01E1, $FE1F, $FF54
    .word $FF3C, $01D9, $FE27, $FF3C
    .word $FF26, $01CE, $FE32, $FF26
    .word $FF11, $01C0, $FE40, $FF11
    .word $FEFE, $01AF, $FE51, $FEFE
    .word $FEED, $019C, $FE64, $FEED
    .word $FEDE, $0187, $FE79, $FEDE
    .word $FED2, $0170, $FE90, $FED2
    .word $FEC8, $0158, $FEA8, $FEC8
    .word $FEC1, $013F, $FEC1, $FEC1
    .word $FEBB, $0126, $FEDA, $FEBB
    .word $FEB8, $010D, $FEF3, $FEB8
    .word $FEB7, $00F4, $FF0C, $FEB7
    .word $FEB7, $00DC, $FF24, $FEB7
    .word $FEB8, $00C4, $FF3C, $FEB8
    .word $FEBB, $00AD, $FF53, $FEBB
    .word $FEC0, $0098, $FF68, $FEC0
    .word $FEC5, $0083, $FF7D, $FEC5
    .word $FECB, $006F, $FF91, $FECB
    .word $FED1, $005C, $FFA4, $FED1
    .word $FED8, $004A, $FFB6, $FED8
    .word $FEE0, $0039, $FFC7, $FEE0
    .word $FEE7, $002A, $FFD6, $FEE7
    .word $FEEF, $001B, $FFE5, $FEEF
    .word $FEF8, $000D, $FFF3, $FEF8
    .word $FF00, $0000, $0000, $FF00
    .word $FF08, $FFF4, $000C, $FF08
    .word $FF11, $FFE8, $0018, $FF11
    .word $FF19, $FFDE, $0022, $FF19
    .word $FF22, $FFD4, $002C, $FF22
    .word $FF2A, $FFCA, $0036, $FF2A
    .word $FF32, $FFC2, $003E, $FF32
    .word $FF3B, $FFB9, $0047, $FF3B
    .word $FF43, $FFB2, $004E, $FF43
    .word $FF4B, $FFAA, $0056, $FF4B
    .word $FF53, $FFA3, $005D, $FF53
    .word $FF5B, $FF9D, $0063, $FF5B
    .word $FF63, $FF97, $0069, $FF63
    .word $FF6B, $FF91, $006F, $FF6B
    .word $FF72, $FF8C, $0074, $FF72
    .word $FF7A, $FF87, $0079, $FF7A
    .word $FF82, $FF82, $007E, $FF82
    .word $FF89, $FF7D, $0083, $FF89
    .word $FF91, $FF79, $0087, $FF91
    .word $FF99, $FF74, $008C, $FF99
    .word $FFA0, $FF70, $0090, $FFA0
    .word $FFA8, $FF6D, $0093, $FFA8
    .word $FFAF, $FF69, $0097, $FFAF
    .word $FFB7, $FF66, $009A, $FFB7
    .word $FFBF, $FF62, $009E, $FFBF
    .word $FFC6, $FF5F, $00A1, $FFC6
    .word $FFCE, $FF5C, $00A4, $FFCE
    .word $FFD6, $FF59, $00A7, $FFD6
    .word $FFDE, $FF57, $00A9, $FFDE
    .word $FFE7, $FF54, $00AC, $FFE7
    .word $FFEF, $FF52, $00AE, $FFEF
    .word $FFF7, $FF4F, $00B1, $FFF7
    .word $0000, $FF4D, $00B3, $0000
    .word $0009, $FF4B, $00B5, $0009
    .word $0012, $FF4A, $00B6, $0012
    .word $001B, $FF48, $00B8, $001B
    .word $0025, $FF47, $00B9, $0025
    .word $002F, $FF45, $00BB, $002F
    .word $0039, $FF44, $00BC, $0039
    .word $0043, $FF43, $00BD, $0043
    .word $004E, $FF43, $00BD, $004E
    .word $005A, $FF42, $00BE, $005A
    .word $0065, $FF42, $00BE, $0065
    .word $0071, $FF43, $00BD, $0071
    .word $007E, $FF44, $00BC, $007E
    .word $008B, $FF45, $00BB, $008B
    .word $0098, $FF46, $00BA, $0098
    .word $00A6, $FF48, $00B8, $00A6
    .word $00B5, $FF4B, $00B5, $00B5
    .word $00C4, $FF4E, $00B2, $00C4
    .word $00D4, $FF52, $00AE, $00D4
    .word $00E4, $FF57, $00A9, $00E4
    .word $00F4, $FF5D, $00A3, $00F4
    .word $0106, $FF63, $009D, $0106
    .word $0117, $FF6B, $0095, $0117
    .word $0129, $FF73, $008D, $0129
    .word $013B, $FF7D, $0083, $013B
    .word $014E, $FF89, $0077, $014E
    .word $0160, $FF95, $006B, $0160
    .word $0172, $FFA3, $005D, $0172
    .word $0184, $FFB3, $004D, $0184
    .word $0196, $FFC4, $003C, $0196
    .word $01A6, $FFD6, $002A, $01A6
    .word $01B6, $FFEB, $0015, $01B6

.include "mode7_scene.inc"

.include "header.inc"
