/* The SNES machine: a 65816, its memory map, the system registers, DMA and HDMA, the PPU's register
   state, the sound CPU's ports and one scheduler of lines. Portable C11 (with GCC extensions), no
   hardware access: every function takes the machine explicitly, so the same sources run on the GBA
   and in the host twin. */
#ifndef FALDRANE_SNES_H
#define FALDRANE_SNES_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Joypad buttons as $4218 | $4219 << 8 read them. */
#define SNES_PAD_B 0x8000u
#define SNES_PAD_Y 0x4000u
#define SNES_PAD_SELECT 0x2000u
#define SNES_PAD_START 0x1000u
#define SNES_PAD_UP 0x0800u
#define SNES_PAD_DOWN 0x0400u
#define SNES_PAD_LEFT 0x0200u
#define SNES_PAD_RIGHT 0x0100u
#define SNES_PAD_A 0x0080u
#define SNES_PAD_X 0x0040u
#define SNES_PAD_L 0x0020u
#define SNES_PAD_R 0x0010u

typedef enum { SNES_LOROM, SNES_HIROM, SNES_EXHIROM } SnesMapping;

typedef struct {
    const uint8_t* rom; /* the ROM data, no copier header */
    uint32_t romSize;
    SnesMapping mapping;
    uint8_t* sram; /* NULL/0: save RAM writes are dropped, reads give open bus */
    uint32_t sramSize;
    bool pal; /* 312 lines and PAL timing */
} SnesCartridge;

/* The 65816's registers. p is the packed flags byte (N V M X D I Z C); in emulation mode (e = 1)
   M and X read as 1 and the high bytes of X, Y and S are fixed. */
typedef struct {
    uint16_t a, x, y, s, d, pc;
    uint8_t db, pb, p, e;
    uint8_t waiting;   /* after WAI, until an interrupt is signalled */
    uint8_t waitPhase; /* while waiting: the absolute master cycle of its idle cycles' ends, mod 6 */
    int8_t lastCycle;  /* the master cycles of the last instruction's last cycle, 0 when not known */
    uint8_t iChanged;  /* the last instruction changed I after the CPU looked at interrupts */
    uint8_t stopped;   /* after STP, until reset */
} SnesCpu;

/* One DMA channel's registers, $43n0-$43nB, and its HDMA state. */
typedef struct {
    uint8_t control;       /* $43n0: direction, indirect, step, transfer mode */
    uint8_t bAddress;      /* $43n1: $21xx */
    uint16_t aAddress;     /* $43n2/3: DMA address, HDMA table start */
    uint8_t aBank;         /* $43n4 */
    uint16_t count;        /* $43n5/6: DMA byte count, HDMA indirect address */
    uint8_t indirectBank;  /* $43n7 */
    uint16_t tableAddress; /* $43n8/9: HDMA's current table address */
    uint8_t lineCounter;   /* $43nA */
    uint8_t unused;        /* $43nB, mirrored at $43nF */
    bool hdmaActive;       /* HDMA: not yet terminated this frame */
    bool hdmaTransfer;     /* HDMA: transfer on the next line */
} SnesDmaChannel;

/* The PPU's registers as written, in a form the picture code reads directly. */
typedef struct {
    uint8_t inidisp;         /* $2100: force blank (bit 7), brightness (bits 0-3) */
    uint8_t obsel;           /* $2101: sprite sizes, name base and gap */
    uint16_t oamBaseAddress; /* $2102/$2103 bits 0-8: word address reloaded at vertical blank */
    bool oamPriority;        /* $2103 bit 7: priority rotation */
    uint16_t oamAddress;     /* the port's byte address, 0-$21F */
    uint8_t oamLatch;        /* the even byte waiting for its odd partner */
    uint8_t bgmode;          /* $2105 */
    uint8_t mosaic;          /* $2106 */
    uint8_t bgsc[4];         /* $2107-$210A: tilemap base and size */
    uint8_t bgnba[2];        /* $210B/$210C: character bases */
    uint16_t bgHofs[4];      /* $210D-$2114, 10 bits */
    uint16_t bgVofs[4];
    uint8_t scrollLatch;             /* the previous byte of the write-twice scroll registers */
    uint16_t m7Hofs, m7Vofs;         /* $210D/$210E in mode 7, 13 bits signed */
    uint8_t m7Latch;                 /* the previous byte of the mode 7 registers */
    uint8_t vmain;                   /* $2115 */
    uint16_t vramAddress;            /* $2116/$2117, word address */
    uint16_t vramPrefetch;           /* the word the read port answers with */
    uint8_t m7sel;                   /* $211A */
    int16_t m7a, m7b, m7c, m7d;      /* $211B-$211E */
    int16_t m7x, m7y;                /* $211F/$2120, 13 bits signed */
    uint16_t cgramAddress;           /* $2121, as a byte address 0-511 */
    uint8_t cgramLatch;              /* the low byte waiting for its high byte */
    uint8_t w12sel, w34sel, wobjsel; /* $2123-$2125 */
    uint8_t wh[4];                   /* $2126-$2129 */
    uint8_t wbglog, wobjlog;         /* $212A/$212B */
    uint8_t tm, ts, tmw, tsw;        /* $212C-$212F */
    uint8_t cgwsel, cgadsub;         /* $2130/$2131 */
    uint8_t fixedColour[3];          /* $2132: red, green, blue, 5 bits each */
    uint8_t setini;                  /* $2133 */
    uint16_t hLatch, vLatch;         /* $213C/$213D */
    bool hLatchHigh, vLatchHigh;     /* which byte the next read gives */
    bool countersLatched;            /* $213F bit 6 */
    uint8_t stat77;                  /* $213E bits 6-7: range over, time over */
    uint8_t ppu1Bus, ppu2Bus;        /* the PPUs' last values read */
    bool field;                      /* $213F bit 7 */
} SnesPpu;

typedef enum { SNES_APU_BOOT, SNES_APU_UPLOAD, SNES_APU_RUNNING } SnesApuState;

/* The memory map as 8 KiB pages. For ROM and RAM pages, read/write hold the address of the page's
   memory minus the page's SNES address, so that byte ADDR is at read[ADDR >> 13] + ADDR; 0 sends
   the access to the slow path (I/O, open bus, ROM writes, save RAM smaller than a page). */
#define SNES_PAGE_BITS 13
#define SNES_PAGES (1u << (24 - SNES_PAGE_BITS))
typedef struct {
    uintptr_t read[SNES_PAGES];
    uintptr_t write[SNES_PAGES];
    uint8_t speed[SNES_PAGES]; /* master cycles per access */
} SnesMap;

typedef struct Snes Snes;
typedef void (*SnesLineHook)(Snes* s, unsigned line, void* ctx);

struct Snes {
    SnesCpu cpu;
    SnesCartridge cart;
    SnesMap map;

    uint8_t wram[0x20000];
    uint8_t vram[0x10000]; /* low byte of word n at 2n */
    uint8_t cgram[512];
    uint8_t oam[544];
    uint32_t vramDirty[128]; /* a bit per 16-byte block written */
    bool cgramDirty, oamDirty;
    bool ppuWritten; /* a PPU register ($2100-$2133) was written; the picture code clears it */
    SnesPpu ppu;

    /* The scheduler: the clock counts master cycles from the start of the current line. */
    int32_t clock;
    uint32_t lineStart;  /* master cycles from power-on to the current line's start, wrapping */
    int32_t budget;      /* the CPU runs until the clock reaches it */
    int32_t nextEvent;   /* the clock of the line's next event */
    uint8_t eventStep;   /* which of the line's events is next */
    uint8_t eventsDone;  /* the line's events already run, a bit each */
    uint16_t line;       /* the vertical counter */
    uint16_t lines;      /* 262 or 312 */
    uint16_t vblankLine; /* 225 or 240 */
    int32_t lineLength;  /* master cycles of the current line */
    int32_t previousLineLength;
    uint32_t frame;
    bool frameDone;
    bool precise; /* the CPU stops at the first instruction boundary at or after the budget */

    /* Interrupts. */
    bool nmiFlag;    /* $4210 bit 7, until read or until clock 2 of line 0 (snes_nmi_flag) */
    bool nmiPending; /* an NMI edge the CPU has not taken yet */
    bool irqFlag;    /* $4211 bit 7, the IRQ line */
    /* Where the signals rose (absolute master cycles), and whether a write raised them. */
    uint32_t nmiAt, irqAt;
    bool nmiByWrite, irqByWrite;

    /* System registers. */
    uint8_t nmitimen;       /* $4200 */
    uint8_t wrio;           /* $4201 */
    uint8_t wrmpya, wrmpyb; /* $4202/$4203 */
    uint16_t wrdiv;         /* $4204/$4205 */
    uint8_t wrdivb;         /* $4206 */
    uint16_t htime, vtime;  /* $4207-$420A */
    uint8_t hdmaen;         /* $420C */
    bool fastRom;           /* $420D bit 0 */
    uint16_t rddiv, rdmpy;  /* $4214-$4217 as far as multiply or divide has got */
    uint32_t mathShift;     /* the shifted operand of the running multiply or divide */
    uint32_t mathTime;      /* the master cycle the unit's next step counts from */
    uint8_t mathSteps;      /* steps left; 0 when the unit is idle */
    bool mathDivide;
    uint16_t joyAuto[4]; /* $4218-$421F */
    uint16_t pads[2];
    uint16_t joyShift[2];  /* the serial ports' shift registers */
    bool joyStrobe;        /* $4016 bit 0 */
    uint32_t joyBusyUntil; /* the automatic joypad read is busy until this master cycle */
    uint8_t mdr;           /* the CPU data bus: open bus reads answer with it */
    uint32_t wramAddress;  /* $2181-$2183 */

    /* DMA and HDMA. */
    SnesDmaChannel dma[8];
    uint8_t dmaPending; /* channels a write to $420B started, run after the CPU's next cycle */

    /* The sound CPU's ports, answered without a sound CPU. */
    uint8_t apuIn[4];  /* written by the CPU */
    uint8_t apuOut[4]; /* read by the CPU */
    uint8_t apuState;  /* SnesApuState */
    uint8_t apuIndex;  /* the upload's next byte index */
    bool apuCommand;   /* $2140 was written since the ports last answered */

    uint32_t instructions; /* instructions run, counted only in the benchmark's build */

    SnesLineHook lineHook; /* called after each line's HDMA, NULL for none */
    void* lineHookCtx;
};

void snes_power(Snes* s, const SnesCartridge* cart); /* power-on state, then the reset vector */
void snes_reset(Snes* s);                            /* the reset button */
void snes_set_joypad(Snes* s, unsigned port, uint16_t buttons);
void snes_run_frame(Snes* s); /* runs the machine to the start of the next frame's vertical blank */

#ifdef __cplusplus
}
#endif

#endif
