; A LoROM test program for the emulator image: it shows in work RAM that it runs, what the joypad
; reads and what its save RAM held, so that the tests can read it from the GBA's memory.
;   $0000-$0001  $5A $A5 once it has started
;   $0002        its id: the first byte of its internal header's title
;   $0003        the boots its save RAM has counted, this one included
;   $0004        the id its save RAM held before this boot (0 on the first)
;   $0010        frames: vertical blank interrupts taken, counted up to 8, after which every frame
;                leaves the same state
;   $0020-$0021  the joypad, $4218 and $4219, read after each vertical blank interrupt
; Save RAM: byte 0 the boots, byte 1 the id of the last boot. It also writes its id at $2001, past
; its 8 KiB, where the SNES mirrors it onto byte 1 again.

.p816
.smart

.segment "CODE"
reset:
    sei
    clc
    xce                     ; native mode
    rep #$38                ; 16-bit A, X and Y, binary
    ldx #$1FFF
    txs
    lda #$0000
    tcd                     ; direct page 0
    sep #$20
    pha
    plb                     ; data bank 0
    ldx #$0000
clear:
    stz $0000,x             ; the low 8 KiB of work RAM
    inx
    cpx #$2000
    bne clear

    lda $FFC0               ; the id
    sta $0002
    lda $700001             ; the save RAM as the last boot left it
    sta $0004
    lda $700000
    inc a
    sta $700000
    sta $0003
    lda $0002
    sta $702001             ; a mirror of byte 1
    lda #$5A
    sta $0000
    lda #$A5
    sta $0001

    lda #$81                ; NMI and the automatic joypad read
    sta $4200
forever:
    wai                     ; until the vertical blank
    rep #$20
    lda $4218
    sta $0020
    sep #$20
    bra forever

nmi:
    sep #$20
    pha
    lda $0010
    cmp #8
    bcs :+
    inc $0010
:   lda $4210               ; acknowledged
    pla
    rti

irq:
    rti

.segment "HEADER"           ; $FFC0
    .byte "PROBE                "   ; 21 bytes of title
    .byte $20               ; LoROM, slow
    .byte $02               ; ROM, RAM and battery
    .byte $05               ; 32 KiB of ROM
    .byte $03               ; 8 KiB of save RAM
    .byte $01               ; country
    .byte $00               ; maker
    .byte $00               ; version
    .word $0000, $FFFF      ; checksum complement, checksum

.segment "VECTORS"          ; $FFE0
    .word 0, 0, irq, irq, irq, nmi, 0, irq   ; native: -, -, COP, BRK, ABORT, NMI, -, IRQ
    .word 0, 0, irq, 0, irq, nmi, reset, irq ; emulation: -, -, COP, -, ABORT, NMI, RESET, IRQ
