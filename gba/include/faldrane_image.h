/* The cartridge image as the desktop builder writes it and the emulator image reads it: the one
   statement of the format, in C, included by the GBA program, by the builder (core/) and by the
   tests. Every number in the image is a 32-bit little-endian word unless said otherwise.

   The image, piece by piece, with no gaps:
     1. the emulator image (this program), a multiple of 4 bytes, without a length field;
     2. background.bin, background.pal, font.bin and font.pal, each behind a 32-bit length that
        counts its bytes (a multiple of 4: the builder pads each with fill bytes);
     3. the game count;
     4. per game, in list order: a GameHeader, then romSize bytes of ROM data (a multiple of 4,
        without copier header).
   So every length field, the count and every GameHeader begin at a multiple of 4. */
#ifndef FALDRANE_IMAGE_H
#define FALDRANE_IMAGE_H

#include <stdint.h>

/* ---- the pieces ahead of the game count ---- */

/* In image order. */
enum {
    PIECE_EMULATOR,
    PIECE_BACKGROUND_BIN,
    PIECE_BACKGROUND_PAL,
    PIECE_FONT_BIN,
    PIECE_FONT_PAL,
    PIECE_COUNT
};
/* The file in the start-up folder that replaces each piece, in image order. */
#define PIECE_FILE_NAMES                                                                                     \
    { "faldrane_debug.bin", "background.bin", "background.pal", "font.bin", "font.pal" }

/* What the four graphics blocks hold once unpacked.
   background.bin: LZ77 of a 240 x 160 picture of 8-bit colour indexes, row by row.
   background.pal: LZ77 of 256 BGR555 colours.
   font.bin: LZ77 of 128 glyphs of 16 x 16 pixels for the codes 32 to 159, each four 8 x 8 tiles of
             4-bit pixels (left pixel in the low nibble): top left, top right, bottom left, bottom
             right.
   font.pal: not compressed; its first 32 bytes are 16 BGR555 colours, colour 0 transparent. */
#define BACKGROUND_WIDTH 240
#define BACKGROUND_HEIGHT 160
#define BACKGROUND_BIN_SIZE 38400u /* width x height */
#define BACKGROUND_PAL_SIZE 512u
#define FONT_FIRST_CODE 32
#define FONT_GLYPHS 128
#define FONT_GLYPH_BYTES 128
#define FONT_BIN_SIZE 16384u /* glyphs x glyph bytes */
#define FONT_PAL_SIZE 32u

/* ---- LZ77 streams: the GBA BIOS format ----
   A 32-bit header, LZ77_TYPE in the low byte and the unpacked size in the upper 24 bits; then
   groups of one flag byte and up to eight tokens, the flag bits read from bit 7 down. A 0 bit is
   a literal byte; a 1 bit a reference of two bytes, the first holding (length - 3) in its top four
   bits and the top four bits of (distance - 1) in its low four, the second the low eight bits of
   (distance - 1). A reference copies byte by byte, so it may overlap what it writes. */
#define LZ77_TYPE 0x10u
#define LZ77_MAX_SIZE 0xFFFFFFu
#define LZ77_MIN_LENGTH 3u
#define LZ77_MAX_LENGTH 18u
#define LZ77_MAX_DISTANCE 4096u
/* The BIOS's VRAM call writes 16 bits at a time and cannot unpack distance 1; the builder's own
   streams never use it. The emulator image unpacks into work RAM byte by byte, where it works. */
#define LZ77_MIN_VRAM_DISTANCE 2u

/* The rule by which the emulator image takes a block: an LZ77 stream of `length` bytes that
   unpacks to exactly `size` bytes, every reference within what is unpacked so far, every token
   within the block. The last reference may run up to LZ77_MAX_LENGTH - 1 bytes past `size`, as
   the BIOS writes them: whoever unpacks leaves that room behind the buffer. */
static inline int lz77_stream_valid(const uint8_t* data, uint32_t length, uint32_t size) {
    if (length < 4 || data[0] != LZ77_TYPE ||
        (uint32_t)(data[1] | data[2] << 8 | (uint32_t)data[3] << 16) != size)
        return 0;
    uint32_t at = 4, out = 0;
    while (out < size) {
        if (at >= length) return 0;
        uint32_t flags = data[at++];
        for (int token = 0; token < 8 && out < size; token++, flags <<= 1) {
            if (!(flags & 0x80)) {
                if (at >= length) return 0;
                at++;
                out++;
                continue;
            }
            if (at + 2 > length) return 0;
            uint32_t count = (data[at] >> 4) + LZ77_MIN_LENGTH;
            uint32_t distance = ((data[at] & 15u) << 8 | data[at + 1]) + 1;
            at += 2;
            if (distance > out) return 0;
            out += count;
        }
    }
    return 1;
}

/* ---- a game's header ---- */

#define GAME_TITLE_SIZE 32 /* NUL-terminated: at most 31 characters */

typedef struct {
    char title[GAME_TITLE_SIZE]; /* upper case as the builder writes it; bytes behind the NUL mean nothing */
    uint32_t romSize;            /* bytes of ROM data behind the header, a multiple of 4 */
    uint32_t crc;                /* CRC-32 of the ROM file behind its copier header */
    uint32_t flags;              /* FLAG_ bits below, moreSettings in bits 16 to 31 */
    uint32_t extraSettings;      /* EXTRA_ bits below */
    uint32_t scrollAddress;      /* autoscroll: the work RAM offset in the low 17 bits */
    uint32_t scrollAddress2;     /* the value subtracted with FLAG_DIFFERENCE */
    int32_t scrollScale;         /* 8.8 fixed point: the percent p as p * 256 / 100 */
    int32_t scrollOffset;        /* lines */
} GameHeader;

#define GAME_HEADER_SIZE 64u

/* The ROM data behind a game's header, and the next game's header behind that. */
static inline const uint8_t* game_rom(const GameHeader* game) {
    return (const uint8_t*)game + sizeof(GameHeader);
}
static inline const GameHeader* next_game(const GameHeader* game) {
    return (const GameHeader*)(game_rom(game) + game->romSize);
}

/* Bits of GameHeader.flags. */
#define FLAG_MODE21 (1u << 0)     /* HiROM (ExHiROM for a game whose header says so), else LoROM */
#define FLAG_PAL (1u << 1)        /* 312 lines, PAL timing */
#define FLAG_SRAM (1u << 2)       /* battery save RAM, kept in the cartridge's save memory */
#define FLAG_DIFFERENCE (1u << 3) /* autoscroll: subtract the value at scrollAddress2 */
#define FLAG_16BIT (1u << 4)      /* autoscroll: values are signed 16-bit words, not bytes */
#define MORE_SETTINGS_SHIFT 16    /* bits 16 to 31: the "More settings" word */

/* Option bits: moreSettings (the flags' upper half, "More settings" in the window) and
   extraSettings ("Even more"). 0 is the default everywhere; bits not named here are ignored. */
#define MORE_FRAME_SKIP (1u << 0)      /* draw every second frame; the machine still runs every frame */
#define MORE_KEYS_LR_AS_XY (1u << 1)   /* GBA L and R press SNES Y and X instead of SNES L and R */
#define EXTRA_COLUMNS_MASK (3u << 0)   /* which 240 of the 256 SNES columns show: */
#define EXTRA_COLUMNS_CENTRE (0u << 0) /*   8 to 247 (also the value 3) */
#define EXTRA_COLUMNS_LEFT (1u << 0)   /*   0 to 239 */
#define EXTRA_COLUMNS_RIGHT (2u << 0)  /*   16 to 255 */
#define EXTRA_SQUEEZE (1u << 2) /* all 224 lines squeezed into the 160 (for status bars at both edges) */

/* ---- the game's internal header (the SNES cartridge header) ----
   Read by the builder's probe and by the emulator image alike: a block of INTERNAL_BLOCK_SIZE
   bytes, 16 bytes into the header, at one of three places in the ROM data. Bytes past the end of
   the ROM data count as 0. */
#define INTERNAL_BLOCK_SIZE 48u
#define INTERNAL_BLOCK_LOROM 0x7FD0u     /* the header at 0x7FC0 */
#define INTERNAL_BLOCK_HIROM 0xFFD0u     /* at 0xFFC0 */
#define INTERNAL_BLOCK_EXHIROM 0x40FFD0u /* at 0x40FFC0: games larger than 4 MiB */
#define INTERNAL_MAP_MODE 5              /* offsets within the block */
#define INTERNAL_SAVE_SIZE 8             /* save RAM of 1 KiB << n for n = 1 to 7; 0 none */
#define INTERNAL_COUNTRY 9
#define INTERNAL_RESET_HIGH 45 /* the high byte of the reset vector */
#define INTERNAL_LOROM 0x20u   /* map mode layouts, compared with the bits of 0xE9 */
#define INTERNAL_HIROM 0x21u   /* HiROM and ExHiROM alike */

/* Copies the block at `at` of the ROM data into `block`, zeros past its end. */
static inline void internal_block_read(const uint8_t* rom, uint32_t romSize, uint32_t at,
                                       uint8_t block[INTERNAL_BLOCK_SIZE]) {
    for (uint32_t i = 0; i < INTERNAL_BLOCK_SIZE; i++)
        block[i] = at < romSize && i < romSize - at ? rom[at + i] : 0;
}

/* Whether a block is a header of the layout: the map mode byte matches in the bits of 0xE9 (the
   speed bit and bits 1 and 2 vary), the reset vector lies at 0x8000 or above, and the save size
   byte is below 8. */
static inline int internal_block_passes(const uint8_t block[INTERNAL_BLOCK_SIZE], unsigned layout) {
    return (block[INTERNAL_MAP_MODE] & 0xE9u) == layout && block[INTERNAL_RESET_HIGH] >= 0x80 &&
           block[INTERNAL_SAVE_SIZE] < 8;
}

/* ---- how a game runs ---- */

typedef enum { MAPPING_LOROM, MAPPING_HIROM, MAPPING_EXHIROM } GameMapping;

/* FLAG_MODE21 selects HiROM, otherwise LoROM; a Mode 21 game whose block at
   INTERNAL_BLOCK_EXHIROM passes as HiROM (only a game larger than 4 MiB has one) is ExHiROM. */
static inline GameMapping game_mapping(uint32_t flags, const uint8_t exHiRomBlock[INTERNAL_BLOCK_SIZE]) {
    if (!(flags & FLAG_MODE21)) return MAPPING_LOROM;
    return internal_block_passes(exHiRomBlock, INTERNAL_HIROM) ? MAPPING_EXHIROM : MAPPING_HIROM;
}

/* Where the block of the header a game runs with lies. */
static inline uint32_t game_internal_block(GameMapping mapping) {
    return mapping == MAPPING_LOROM   ? INTERNAL_BLOCK_LOROM
           : mapping == MAPPING_HIROM ? INTERNAL_BLOCK_HIROM
                                      : INTERNAL_BLOCK_EXHIROM;
}

/* ---- save memory ----
   The cartridge's save memory is SAVE_MEMORY_SIZE bytes of GBA SRAM (an 8-bit bus: byte access
   only). Each FLAG_SRAM game gets a slice of it, in image order, of the size its internal header
   declares (save_size); games without FLAG_SRAM get none, and their writes to save RAM are dropped.
   The slices follow one another from offset 0 with no gaps: every size is a power of two of at
   least 2 KiB, so each slice starts at a multiple of 2 KiB. A slice that no longer fits in what is
   left starts at offset 0 instead and shares its bytes with the slices it overlaps there; the
   slices after it go on where the last one that fitted ended. A game sees its slice as its whole
   save RAM, mirrored as the SNES mirrors it. */
#define SAVE_MEMORY_SIZE 0x8000u
/* The slice of a FLAG_SRAM game whose header declares no save RAM (or a size byte of 8 and above):
   the size most games with save RAM have. */
#define SAVE_SIZE_UNDECLARED 0x2000u

/* The bytes of save memory a game gets: 0 without FLAG_SRAM; else the size its header block (the
   one it runs with) declares, held to SAVE_MEMORY_SIZE, or SAVE_SIZE_UNDECLARED. */
static inline uint32_t save_size(uint32_t flags, const uint8_t block[INTERNAL_BLOCK_SIZE]) {
    if (!(flags & FLAG_SRAM)) return 0;
    unsigned n = block[INTERNAL_SAVE_SIZE];
    if (n == 0 || n >= 8) return SAVE_SIZE_UNDECLARED;
    uint32_t size = 1024u << n;
    return size < SAVE_MEMORY_SIZE ? size : SAVE_MEMORY_SIZE;
}

/* Places the next slice of `size` bytes (not 0) and returns its offset in save memory. `*end` is
   where the slices that fitted end: 0 before the first game, moved past each slice that fits. */
static inline uint32_t save_slice_place(uint32_t* end, uint32_t size) {
    if (size > SAVE_MEMORY_SIZE - *end) return 0;
    uint32_t at = *end;
    *end += size;
    return at;
}

#endif
