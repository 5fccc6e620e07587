/* The emulator image at the start of every image: it checks and loads the menu graphics that
   follow its own bytes, lists every game and shows the chosen game's settings. It runs no SNES
   code.

   Screen: tile mode 0. BG0 shows the background picture as 600 tiles of 8-bit colour. Text is
   drawn by the program into text boxes, rectangles of 4-bit sprite tiles kept in a copy of the
   sprite tile memory in work RAM and copied over in the vertical blank, so that a frame never
   shows half-drawn text. Panels and the highlight bar are sprites of one solid tile colour. */

#include <stddef.h>
#include <stdint.h>

#include "game_header.h"
#include "pixel_font.h"

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int32_t s32;

#define REG16(address) (*(volatile u16*)(address))
#define REG32(address) (*(volatile u32*)(address))
#define REG_DISPCNT REG16(0x04000000)
#define REG_DISPSTAT REG16(0x04000004)
#define REG_BG0CNT REG16(0x04000008)
#define REG_BLDCNT REG16(0x04000050)
#define REG_BLDALPHA REG16(0x04000052)
#define REG_DMA3SAD REG32(0x040000D4)
#define REG_DMA3DAD REG32(0x040000D8)
#define REG_DMA3CNT REG32(0x040000DC)
#define REG_KEYINPUT REG16(0x04000130)
#define REG_IE REG16(0x04000200)
#define REG_WAITCNT REG16(0x04000204)
#define REG_IME REG16(0x04000208)
#define IRQ_VECTOR (*(void (*volatile*)(void))0x03007FFC)

#define BG_PALETTE ((volatile u16*)0x05000000)
#define OBJ_PALETTE ((volatile u16*)0x05000200)
#define OAM ((volatile u16*)0x07000000)
#define BG_TILES ((volatile u32*)0x06000000)
#define BG_MAP ((volatile u16*)0x0600A000) /* screen block 20, behind the 600 picture tiles */
#define OBJ_TILES ((volatile u32*)0x06010000)

#define ROM_START 0x08000000u
#define ROM_LIMIT 0x0A000000u /* 32 MiB of cartridge address space */

#define DISPCNT_FORCED_BLANK (1 << 7)
#define DISPCNT_OBJ_1D (1 << 6)
#define DISPCNT_BG0 (1 << 8)
#define DISPCNT_OBJ (1 << 12)

#define KEY_A (1 << 0)
#define KEY_B (1 << 1)
#define KEY_SELECT (1 << 2)
#define KEY_START (1 << 3)
#define KEY_RIGHT (1 << 4)
#define KEY_LEFT (1 << 5)
#define KEY_UP (1 << 6)
#define KEY_DOWN (1 << 7)
#define KEY_R (1 << 8)
#define KEY_L (1 << 9)

#define FLAG_MODE21 (1u << 0)
#define FLAG_PAL (1u << 1)
#define FLAG_SRAM (1u << 2)
#define FLAG_DIFFERENCE (1u << 3)
#define FLAG_16BIT (1u << 4)

#define SCREEN_W 240
#define SCREEN_H 160
#define PICTURE_SIZE 38400u
#define PALETTE_SIZE 512u
#define FONT_SIZE 16384u
#define FONT_FIRST 32
#define FONT_GLYPHS 128 /* codes 32 to 159 */
#define FONT_GLYPH_BYTES 128
#define TITLE_GLYPHS (FONT_GLYPHS + 1) /* the last one is the box */
#define SMALL_GLYPHS (PIXEL_FONT_BOX - PIXEL_FONT_FIRST + 1)

/* Every game is reachable: the table keeps every 32nd header and the rest are stepped to. The
   smallest game takes 64 bytes, so 32 MiB hold at most 2^19 of them. */
#define MAX_GAMES (1u << 19)
#define CHECKPOINT_EVERY 32u

/* Sprite palettes. */
#define BANK_FONT 0    /* font.pal: titles */
#define BANK_BAR 1     /* colour 1: the highlight bar */
#define BANK_PANEL 2   /* colour 1: panels */
#define BANK_TEXT 3    /* colour 1: the program's own lines */
#define BANK_HINT 4    /* colour 1: hint lines */
#define SOLID_TILES 64 /* tiles 0 to 63 are all colour 1 */

#define BGR(r, g, b) ((u16)((r) | (g) << 5 | (b) << 10))
#define COLOUR_BAR BGR(3, 9, 22)
#define COLOUR_PANEL BGR(2, 2, 6)
#define COLOUR_TEXT BGR(29, 29, 30)
#define COLOUR_HINT BGR(25, 22, 13)
#define COLOUR_PLAIN BGR(3, 3, 8) /* the backdrop of the plain screen */

/* The menu: a panel below the picture's top, the position line, 6 rows of 28 cells and a hint
   line. */
#define MENU_PANEL_X 4
#define MENU_PANEL_Y 38
#define MENU_PANEL_W 232
#define MENU_PANEL_H 120
#define MENU_TEXT_X 8
#define MENU_TEXT_Y 41
#define MENU_CELLS 28
#define MENU_ROWS 6
#define MENU_ROW_Y 10 /* first row within the text box */
#define MENU_HINT_Y 108

/* The game screen: one plain panel with 4 pixels of margin, text from (8, 8). */
#define GAME_PANEL 4
#define GAME_TEXT 8
#define GAME_INFO_Y 36 /* first settings line within the text box */
#define GAME_LINE 10

#define MARQUEE_PAUSE 60
#define MARQUEE_FRAMES_PER_PIXEL 2
#define REPEAT_DELAY 18

extern const u8 __rom_end[];
extern void irq_handler(void);

#define EWRAM __attribute__((section(".ewram")))
/* Hot loops run as ARM code from internal work RAM, which has no wait states; crt0 copies them
   there with .data. */
#define FAST __attribute__((section(".iwram_code"), target("arm"), noinline))

/* Unpacking targets get a little room behind them: a reference may run past the size. */
static u32 g_picture[PICTURE_SIZE / 4 + 8] EWRAM;
static u32 g_fontData[FONT_SIZE / 4 + 8] EWRAM;
static u32 g_paletteData[PALETTE_SIZE / 4 + 8] EWRAM;
static u32 g_objTiles[1024 * 8] EWRAM;            /* what the sprite tile memory shows */
static u32 g_titleGlyphs[TITLE_GLYPHS][16] EWRAM; /* 8 x 16, one word a row */
static u32 g_smallGlyphs[SMALL_GLYPHS][8] EWRAM;  /* 8 x 8 */
static const u8* g_checkpoints[MAX_GAMES / CHECKPOINT_EVERY] EWRAM;

static u32 g_games;          /* games found */
static u16 g_pictureColour0; /* the picture's colour 0, the backdrop behind it */
static int g_pictureShown;
static const char* g_reason; /* why the plain screen shows, or 0 */
static u32 g_reasonGame;     /* the game named in the reason, or 0 */
static int g_canContinue;    /* the games can still be shown after the reason */
static u16 g_oam[128 * 4];
static int g_sprites;

/* gcc may turn loops into these calls; there is no C library. */
void* memset(void* dst, int value, size_t n) {
    u8* d = dst;
    while (n--)
        *d++ = (u8)value;
    return dst;
}

void* memcpy(void* dst, const void* src, size_t n) {
    u8* d = dst;
    const u8* s = src;
    while (n--)
        *d++ = *s++;
    return dst;
}

/* BIOS LZ77UnCompReadNormalWrite8bit: work RAM takes byte writes, so every valid stream works. */
static void lz77_unpack(const void* src, void* dst) {
    register const void* r0 __asm__("r0") = src;
    register void* r1 __asm__("r1") = dst;
    __asm__ volatile("swi 0x11" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
}

static void vblank_wait(void) {
    __asm__ volatile("swi 0x05" : : : "r0", "r1", "r2", "r3", "memory");
}

static void copy_words(volatile void* dst, const void* src, u32 words) {
    REG_DMA3SAD = (u32)src;
    REG_DMA3DAD = (u32)dst;
    REG_DMA3CNT = words | (1u << 26) | (1u << 31);
}

static FAST void fill_words(volatile u32* dst, u32 value, u32 words) {
    for (u32 i = 0; i < words; i++)
        dst[i] = value;
}

static u32 read32(const u8* p) {
    return *(const u32*)p;
}

/* ---- the data behind the program ---- */

/* Past the end of the cartridge's data a read gives the open bus on the handheld, where each
   half-word holds bits 1 to 16 of its own address, and zeros in emulators. True when the word at
   `address` is not the open bus. */
static int in_rom(u32 address) {
    address &= ~3u;
    if (address < ROM_START || address >= ROM_LIMIT) return 0;
    u32 bus = ((address >> 1) & 0xFFFF) | (((address + 2) >> 1) & 0xFFFF) << 16;
    return *(const volatile u32*)address != bus;
}

/* True when the `words` words from `at` are all zero or the open bus: nothing is there. */
static int nothing_at(u32 at, u32 words) {
    for (u32 i = 0; i < words; i++)
        if (in_rom(at + 4 * i) && read32((const u8*)(at + 4 * i))) return 0;
    return 1;
}

/* True when the `length` bytes from `at` lie within the cartridge's data. */
static int range_in_rom(u32 at, u32 length) {
    if (at < ROM_START || at > ROM_LIMIT || length > ROM_LIMIT - at) return 0;
    return length == 0 || in_rom(at + length - 4);
}

/* True when the block is an LZ77 stream of the BIOS format that unpacks to exactly `size` bytes:
   every reference within what is unpacked so far and the stream within the block's `length`. */
static FAST int lz77_valid(const u8* data, u32 length, u32 size) {
    if (length < 4 || data[0] != 0x10 || read32(data) >> 8 != size) return 0;
    u32 at = 4, out = 0;
    while (out < size) {
        if (at >= length) return 0;
        u32 flags = data[at++];
        for (int token = 0; token < 8 && out < size; token++, flags <<= 1) {
            if (!(flags & 0x80)) {
                if (at >= length) return 0;
                at++;
                out++;
                continue;
            }
            if (at + 2 > length) return 0;
            u32 count = (data[at] >> 4) + 3u, distance = ((data[at] & 15u) << 8 | data[at + 1]) + 1;
            at += 2;
            if (distance > out) return 0;
            out += count;
        }
    }
    return 1;
}

typedef struct {
    const u8* data;
    u32 length;
} Block;

enum { BLOCK_PICTURE, BLOCK_PALETTE, BLOCK_FONT, BLOCK_FONT_PALETTE, BLOCKS };
static const char* const kBlockReasons[BLOCKS] = {"DAMAGED IMAGE: BACKGROUND.BIN",
                                                  "DAMAGED IMAGE: BACKGROUND.PAL", "DAMAGED IMAGE: FONT.BIN",
                                                  "DAMAGED IMAGE: FONT.PAL"};

/* The first reason is the one shown. */
static void report(const char* reason, int canContinue) {
    if (g_reason) return;
    g_reason = reason;
    g_canContinue = canContinue;
}

/* Steps over the four blocks by their length fields; where the game count lies, or 0 when the
   chain leaves the cartridge's data. */
static const u8* find_blocks(Block blocks[BLOCKS]) {
    u32 at = (u32)__rom_end;
    if (nothing_at(at, BLOCKS + 1)) { /* four empty blocks and no games: the image ends here */
        report("DAMAGED IMAGE: NO DATA", 0);
        return 0;
    }
    for (int i = 0; i < BLOCKS; i++) {
        u32 length = in_rom(at) ? read32((const u8*)at) : 1;
        if (length % 4 || !range_in_rom(at + 4, length)) {
            report(kBlockReasons[i], 0);
            return 0;
        }
        blocks[i].data = (const u8*)(at + 4);
        blocks[i].length = length;
        at += 4 + length;
    }
    return (const u8*)at;
}

/* A header that can be listed: inside the data with its ROM data, a size of whole words and a
   terminated title. A header of zeros is where the data ends, not a game. */
static int header_valid(const u8* at) {
    if (!range_in_rom((u32)at, sizeof(GameHeader)) || nothing_at((u32)at, sizeof(GameHeader) / 4)) return 0;
    const GameHeader* game = (const GameHeader*)at;
    if (game->romSize % 4 || !range_in_rom((u32)at + sizeof(GameHeader), game->romSize)) return 0;
    for (int i = 0; i < GAME_TITLE_SIZE; i++)
        if (!game->title[i]) return 1;
    return 0;
}

/* Walks the headers the count announces and keeps every good one up to the first that is not. */
static void find_games(const u8* countAt) {
    g_games = 0;
    if (!countAt) return;
    if (!in_rom((u32)countAt)) {
        report("DAMAGED IMAGE: GAME COUNT", 0);
        return;
    }
    u32 count = read32(countAt);
    const u8* at = countAt + 4;
    while (g_games < count && g_games < MAX_GAMES && header_valid(at)) {
        if (g_games % CHECKPOINT_EVERY == 0) g_checkpoints[g_games / CHECKPOINT_EVERY] = at;
        g_games++;
        at += sizeof(GameHeader) + ((const GameHeader*)at)->romSize;
    }
    if (count == 0)
        report("NO GAMES", 0);
    else if (g_games < count) {
        report("DAMAGED IMAGE: GAME ", g_games > 0);
        g_reasonGame = g_games + 1;
    }
}

static const GameHeader* game_at(u32 index) {
    const u8* at = g_checkpoints[index / CHECKPOINT_EVERY];
    for (u32 i = index % CHECKPOINT_EVERY; i; i--)
        at += sizeof(GameHeader) + ((const GameHeader*)at)->romSize;
    return (const GameHeader*)at;
}

/* ---- glyphs ---- */

static u32 luminance(u16 colour) {
    return 2 * (colour & 31) + 4 * (colour >> 5 & 31) + (colour >> 10 & 31);
}

/* Draws a letter of the program's font into 8-pixel rows, `scale` (1 or 2) rows for each of its
   rows, starting one pixel in; with a shadow colour, a shadow one pixel down and right. */
static FAST void pixel_glyph(u32* rows, int height, int code, int scale, u32 ink, u32 shadow) {
    int index = code >= PIXEL_FONT_FIRST && code <= PIXEL_FONT_LAST ? code - PIXEL_FONT_FIRST
                                                                    : PIXEL_FONT_BOX - PIXEL_FONT_FIRST;
    const PixelGlyph* glyph = &kPixelFont[index];
    u32 above = 0;
    for (int y = 0; y < height; y++) {
        u32 mask = 0;
        const char* dots = glyph->rows[y >> (scale - 1)];
        for (int x = 0; x < 5; x++)
            if (dots[x] == '#') mask |= 0xFu << 4 * (x + 1);
        u32 row = mask & (ink * 0x11111111u);
        if (shadow) row |= (above << 4) & ~mask & (shadow * 0x11111111u);
        rows[y] = row;
        above = mask;
    }
}

/* How the title glyphs are made from the image's font; glyphs are made when first drawn. */
static struct {
    const u8* font; /* unpacked, or 0 when it cannot be used */
    int narrow, start;
    u32 ink, shadow;
    u8 pick[256];
    u8 titleReady[TITLE_GLYPHS];
    u8 smallReady[SMALL_GLYPHS];
} g_glyphs;

/* A font whose ink lies within 8 columns keeps those 8 columns; a wider one is narrowed by
   taking of each pair of columns the pixel with ink, the brighter where both have. Blank glyphs,
   and every glyph when the font cannot be used, are the program's letters at double height in
   the font's brightest colour with its darkest as shadow. */
static FAST void setup_title_glyphs(const u8* font, const u16* palette) {
    u32 ink = 1, dark = 1;
    for (u32 i = 2; i < 16; i++) {
        if (luminance(palette[i]) > luminance(palette[ink])) ink = i;
        if (luminance(palette[i]) < luminance(palette[dark])) dark = i;
    }
    g_glyphs.font = font;
    g_glyphs.ink = ink;
    g_glyphs.shadow = dark != ink ? dark : 0;

    int first = 16, last = -1;
    if (font) {
        const u32* words = (const u32*)font;
        u32 left = 0, right = 0;
        for (u32 i = 0; i < FONT_SIZE / 4; i += 16) {
            for (u32 k = 0; k < 8; k++)
                left |= words[i + k];
            for (u32 k = 8; k < 16; k++)
                right |= words[i + k];
        }
        for (int x = 0; x < 16; x++)
            if ((x < 8 ? left : right) >> 4 * (x % 8) & 15) {
                if (first > x) first = x;
                last = x;
            }
    }
    g_glyphs.narrow = last - first >= 8;
    int start = g_glyphs.narrow ? 0 : (first + last + 1) / 2 - 4;
    g_glyphs.start = start < 0 ? 0 : start > 8 ? 8 : start;
    for (u32 pair = 0; pair < 256; pair++) {
        u32 a = pair & 15, b = pair >> 4;
        g_glyphs.pick[pair] = (u8)(!a ? b : !b ? a : luminance(palette[b]) > luminance(palette[a]) ? b : a);
    }
}

/* Title glyph c (code 32 + c; FONT_GLYPHS for the box). */
static FAST void make_title_glyph(int c) {
    u32* rows = g_titleGlyphs[c];
    u32 ink = 0;
    if (g_glyphs.font && c < FONT_GLYPHS) {
        const u32* glyph = (const u32*)(g_glyphs.font + FONT_GLYPH_BYTES * c);
        int start = g_glyphs.start;
        for (int y = 0; y < 16; y++) {
            /* Tiles top left, top right, bottom left, bottom right; a word is a row of 8. */
            u32 left = glyph[(y / 8) * 16 + y % 8], right = glyph[(y / 8) * 16 + 8 + y % 8], row = 0;
            if (g_glyphs.narrow) {
                for (int x = 0; x < 4; x++)
                    row |= (u32)g_glyphs.pick[left >> 8 * x & 0xFF] << 4 * x |
                           (u32)g_glyphs.pick[right >> 8 * x & 0xFF] << 4 * (x + 4);
            } else {
                row = start == 0 ? left : start == 8 ? right : left >> 4 * start | right << (32 - 4 * start);
            }
            rows[y] = row;
            ink |= row;
        }
    }
    if (c == 0) {
        for (int y = 0; y < 16; y++)
            rows[y] = 0; /* the space */
    } else if (!ink) {
        pixel_glyph(rows, 16, c < FONT_GLYPHS ? FONT_FIRST + c : PIXEL_FONT_BOX, 2, g_glyphs.ink,
                    g_glyphs.shadow);
    }
    g_glyphs.titleReady[c] = 1;
}

/* ---- loading ---- */

static FAST void show_picture(void) {
    const u32* bitmap = g_picture;
    for (u32 ty = 0; ty < 20; ty++)
        for (u32 tx = 0; tx < 30; tx++) {
            volatile u32* tile = BG_TILES + (ty * 30 + tx) * 16;
            for (u32 y = 0; y < 8; y++) {
                const u32* row = bitmap + ((ty * 8 + y) * SCREEN_W + tx * 8) / 4;
                tile[2 * y] = row[0];
                tile[2 * y + 1] = row[1];
            }
        }
    for (u32 i = 0; i < 32 * 32; i++) {
        u32 tx = i % 32, ty = i / 32;
        BG_MAP[i] = (u16)(tx < 30 && ty < 20 ? ty * 30 + tx : 0);
    }
    REG_BG0CNT = (u16)(3 | 1 << 7 | 20 << 8); /* lowest priority, 256 colours, map in block 20 */
}

/* Checks and loads the four graphics blocks and finds the games. A block that cannot be used is
   named in the reason and left out: no picture, the program's letters, its own colours. */
static void load(void) {
    Block blocks[BLOCKS];
    const u8* countAt = find_blocks(blocks);
    int picture = 0, palette = 0, font = 0, fontPalette = 0;
    if (countAt) {
        picture = lz77_valid(blocks[BLOCK_PICTURE].data, blocks[BLOCK_PICTURE].length, PICTURE_SIZE);
        if (!picture) report(kBlockReasons[BLOCK_PICTURE], 1);
        palette = lz77_valid(blocks[BLOCK_PALETTE].data, blocks[BLOCK_PALETTE].length, PALETTE_SIZE);
        if (!palette) report(kBlockReasons[BLOCK_PALETTE], 1);
        font = lz77_valid(blocks[BLOCK_FONT].data, blocks[BLOCK_FONT].length, FONT_SIZE);
        if (!font) report(kBlockReasons[BLOCK_FONT], 1);
        fontPalette = blocks[BLOCK_FONT_PALETTE].length >= 32;
        if (!fontPalette) report(kBlockReasons[BLOCK_FONT_PALETTE], 1);
    }
    find_games(countAt);
    if (!g_games) g_canContinue = 0;

    /* Without font.pal: the program's text colour, black for the second colour, greys after. */
    u16 colours[16];
    for (int i = 0; i < 16; i++)
        colours[i] = i == 1 ? COLOUR_TEXT : i == 2 ? 0 : BGR(2 * i, 2 * i, 2 * i);
    if (fontPalette) {
        const u8* p = blocks[BLOCK_FONT_PALETTE].data;
        for (int i = 0; i < 16; i++)
            colours[i] = (u16)(p[2 * i] | p[2 * i + 1] << 8);
    }
    for (int i = 0; i < 16; i++)
        OBJ_PALETTE[BANK_FONT * 16 + i] = colours[i];
    OBJ_PALETTE[BANK_BAR * 16 + 1] = COLOUR_BAR;
    OBJ_PALETTE[BANK_PANEL * 16 + 1] = COLOUR_PANEL;
    OBJ_PALETTE[BANK_TEXT * 16 + 1] = COLOUR_TEXT;
    OBJ_PALETTE[BANK_HINT * 16 + 1] = COLOUR_HINT;

    if (font) lz77_unpack(blocks[BLOCK_FONT].data, g_fontData);
    setup_title_glyphs(font ? (const u8*)g_fontData : 0, colours);

    g_pictureShown = picture && palette;
    if (g_pictureShown) {
        lz77_unpack(blocks[BLOCK_PALETTE].data, g_paletteData);
        const u16* p = (const u16*)g_paletteData;
        for (u32 i = 0; i < 256; i++)
            BG_PALETTE[i] = p[i];
        g_pictureColour0 = p[0];
        lz77_unpack(blocks[BLOCK_PICTURE].data, g_picture);
        show_picture();
    }
}

/* ---- text boxes ---- */

/* A rectangle of text on screen: whole sprites of 32 x 32 pixels, the last row of sprites 8, 16
   or 32 high, their tiles in one run from `tile`. */
typedef struct {
    int x, y, width, height; /* width a multiple of 32, height of 8 */
    int tile;
    int bank;
    int dirty;
} TextBox;

static int g_nextTile;

static void box_open(TextBox* box, int x, int y, int width, int height, int bank) {
    box->x = x;
    box->y = y;
    box->width = width;
    box->height = height;
    box->bank = bank;
    box->tile = g_nextTile;
    box->dirty = 1;
    g_nextTile += width / 8 * height / 8;
    fill_words(g_objTiles + box->tile * 8, 0, (u32)(width / 8 * height / 8 * 8));
}

/* The word of 8 pixels of cell column `cell`, pixel row `y`. */
static FAST u32* box_word(const TextBox* box, int cell, int y) {
    int strip = y / 32, across = box->width / 32;
    int stripRows = box->height - strip * 32 < 32 ? (box->height - strip * 32) / 8 : 4;
    int tile = box->tile + strip * across * 16 + (cell / 4) * 4 * stripRows + ((y % 32) / 8) * 4 + cell % 4;
    return &g_objTiles[tile * 8 + y % 8];
}

enum Font { FONT_TITLE, FONT_SMALL };

static const u32* glyph_rows(enum Font font, u8 c) {
    if (font == FONT_TITLE) {
        int i = c >= FONT_FIRST && c < FONT_FIRST + FONT_GLYPHS ? c - FONT_FIRST : FONT_GLYPHS;
        if (!g_glyphs.titleReady[i]) make_title_glyph(i);
        return g_titleGlyphs[i];
    }
    int i = c >= PIXEL_FONT_FIRST && c <= PIXEL_FONT_LAST ? c - PIXEL_FONT_FIRST
                                                          : PIXEL_FONT_BOX - PIXEL_FONT_FIRST;
    if (!g_glyphs.smallReady[i]) {
        pixel_glyph(g_smallGlyphs[i], 8, PIXEL_FONT_FIRST + i, 1, 1, 0);
        g_glyphs.smallReady[i] = 1;
    }
    return g_smallGlyphs[i];
}

/* Draws `length` characters into `cells` cells from cell column `cell` and pixel row `y` of the
   box, the text starting `offset` pixels right of the first cell (negative: left of it, cut). */
static FAST void box_text(TextBox* box, int cell, int y, int cells, enum Font font, const u8* text,
                          int length, int offset) {
    static const u32 blank[16];
    int height = font == FONT_TITLE ? 16 : 8;
    for (int i = 0; i < cells; i++) {
        int p = i * 8 - offset;
        int g = p >= 0 ? p / 8 : -((7 - p) / 8);
        int shift = p - g * 8;
        const u32* a = g >= 0 && g < length ? glyph_rows(font, text[g]) : blank;
        const u32* b = g + 1 >= 0 && g + 1 < length ? glyph_rows(font, text[g + 1]) : blank;
        u32* word = 0;
        for (int r = 0; r < height; r++, word++) {
            if (r == 0 || (y + r) % 8 == 0) word = box_word(box, cell + i, y + r);
            *word = shift ? a[r] >> 4 * shift | b[r] << (32 - 4 * shift) : a[r];
        }
    }
    box->dirty = 1;
}

/* ---- sprites ---- */

static void sprite(int x, int y, int shape, int size, int tile, int bank, int translucent) {
    if (g_sprites >= 128) return;
    u16* s = &g_oam[4 * g_sprites++];
    s[0] = (u16)((y & 0xFF) | (translucent ? 1 << 10 : 0) | shape << 14);
    s[1] = (u16)((x & 0x1FF) | size << 14);
    s[2] = (u16)(tile | bank << 12);
}

static void box_sprites(const TextBox* box) {
    for (int y = 0; y < box->height; y += 32) {
        int rows = box->height - y < 32 ? box->height - y : 32;
        for (int x = 0; x < box->width; x += 32) {
            int tile = box->tile + (y / 32) * (box->width / 32) * 16 + (x / 32) * (rows / 8) * 4;
            /* 32 x 32 square; 32 x 16 and 32 x 8 wide */
            if (rows == 32)
                sprite(box->x + x, box->y + y, 0, 2, tile, box->bank, 0);
            else
                sprite(box->x + x, box->y + y, 1, rows == 16 ? 2 : 1, tile, box->bank, 0);
        }
    }
}

/* A solid rectangle (sides multiples of 8) of colour 1 of `bank`. */
static void solid(int x, int y, int width, int height, int bank, int translucent) {
    static const u8 wide[4] = {64, 32, 16, 8};
    for (int top = 0; top < height;) {
        int rows = height - top >= 32 ? 32 : height - top >= 16 ? 16 : 8;
        for (int left = 0; left < width;) {
            int w = 8;
            for (int i = 0; i < 4; i++)
                if (wide[i] <= width - left && !(rows != 32 && wide[i] == 64)) {
                    w = wide[i];
                    break;
                }
            int shape, size;
            if (w == rows)
                shape = 0, size = w == 8 ? 0 : w == 16 ? 1 : w == 32 ? 2 : 3;
            else if (w > rows)
                shape = 1, size = w == 16 ? 0 : w == 64 ? 3 : rows == 8 ? 1 : 2;
            else
                shape = 2, size = rows == 16 ? 0 : w == 8 ? 1 : 2; /* 8 x 16, 8 x 32, 16 x 32 */
            sprite(x + left, y + top, shape, size, 0, bank, translucent);
            left += w;
        }
        top += rows;
    }
}

/* ---- lines of text ---- */

typedef struct {
    u8 text[48];
    int length;
} Line;

static void line_char(Line* line, u8 c) {
    if (line->length < (int)sizeof(line->text)) line->text[line->length++] = c;
}

static void line_str(Line* line, const char* s) {
    while (*s)
        line_char(line, (u8)*s++);
}

static void line_dec(Line* line, u32 value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        line_char(line, (u8)digits[--n]);
}

static void line_signed(Line* line, s32 value) {
    if (value < 0) {
        line_char(line, '-');
        line_dec(line, 0u - (u32)value);
    } else {
        line_dec(line, (u32)value);
    }
}

/* "0x" and at least `digits` lower-case hexadecimal digits, as the window shows them. */
static void line_hex(Line* line, u32 value, int digits) {
    line_str(line, "0x");
    int n = 8;
    while (n > digits && !(value >> 4 * (n - 1)))
        n--;
    for (int shift = 4 * (n - 1); shift >= 0; shift -= 4)
        line_char(line, (u8) "0123456789abcdef"[(value >> shift) & 15]);
}

static void line_upper_hex(Line* line, u32 value) {
    for (int shift = 28; shift >= 0; shift -= 4)
        line_char(line, (u8) "0123456789ABCDEF"[(value >> shift) & 15]);
}

/* Spaces up to `column`, and at least two. */
static void line_pad(Line* line, int column) {
    line_str(line, "  ");
    while (line->length < column)
        line_char(line, ' ');
}

static void line_yes_no(Line* line, u32 on) {
    line_str(line, on ? "YES" : "NO");
}

static void line_title(Line* line, const GameHeader* game) {
    for (int i = 0; i < GAME_TITLE_SIZE && game->title[i]; i++)
        line_char(line, (u8)game->title[i]);
}

/* The percent the user typed for a scale the header holds as p * 256 / 100: the least p that
   gives it, marked "~" when none gives it exactly. */
static void line_percent(Line* line, s32 scale) {
    if (scale < 0) {
        line_signed(line, scale);
        line_str(line, "/256");
        return;
    }
    u32 s = (u32)scale, p = s / 256 * 100 + ((s % 256) * 100 + 255) / 256;
    if (p < (1u << 23) && p * 256 / 100 != s) line_char(line, '~');
    line_dec(line, p);
    line_char(line, '%');
}

static void text_line(TextBox* box, int cell, int y, int cells, enum Font font, const Line* line) {
    box_text(box, cell, y, cells, font, line->text, line->length, 0);
}

static void text_centred(TextBox* box, int y, enum Font font, const char* text) {
    Line line = {{0}, 0};
    line_str(&line, text);
    box_text(box, 0, y, box->width / 8, font, line.text, line.length, (box->width - line.length * 8) / 2);
}

/* ---- screens ---- */

enum Screen { SCREEN_PLAIN, SCREEN_MENU, SCREEN_GAME };

typedef struct {
    enum Screen screen;
    u32 selected, top;
    u32 time; /* frames since the selection or the screen changed */
} View;

static TextBox g_boxes[3];
static int g_boxCount;
static int g_scrollOffset = -1; /* pixels the selected title has scrolled by, as drawn */

static void boxes_reset(void) {
    g_boxCount = 0;
    g_nextTile = SOLID_TILES;
}

static TextBox* box_new(int x, int y, int width, int height, int bank) {
    TextBox* box = &g_boxes[g_boxCount++];
    box_open(box, x, y, width, height, bank);
    return box;
}

/* How far the selected title has scrolled after `time` frames: a pause, one pixel every
   MARQUEE_FRAMES_PER_PIXEL frames up to its end, a pause, and again from the start. */
static int marquee(int length, u32 time) {
    int overflow = length * 8 - MENU_CELLS * 8;
    if (overflow <= 0) return 0;
    u32 moving = (u32)overflow * MARQUEE_FRAMES_PER_PIXEL;
    u32 phase = time % (MARQUEE_PAUSE + moving + MARQUEE_PAUSE);
    if (phase < MARQUEE_PAUSE) return 0;
    u32 moved = (phase - MARQUEE_PAUSE) / MARQUEE_FRAMES_PER_PIXEL;
    return (int)(moved < (u32)overflow ? moved : (u32)overflow);
}

static void menu_title(TextBox* rows, u32 index, int row, int offset) {
    Line line = {{0}, 0};
    line_title(&line, game_at(index));
    box_text(rows, 0, row * 16, MENU_CELLS, FONT_TITLE, line.text, line.length, -offset);
}

/* The menu's text: the position line, the rows of titles, the hint line. */
static void draw_menu(const View* view) {
    boxes_reset();
    TextBox* info = box_new(MENU_TEXT_X, MENU_TEXT_Y, MENU_CELLS * 8, 8, BANK_TEXT);
    TextBox* rows = box_new(MENU_TEXT_X, MENU_TEXT_Y + MENU_ROW_Y, MENU_CELLS * 8, MENU_ROWS * 16, BANK_FONT);
    TextBox* hint = box_new(MENU_TEXT_X, MENU_TEXT_Y + MENU_HINT_Y, MENU_CELLS * 8, 8, BANK_HINT);

    Line position = {{0}, 0}, keys = {{0}, 0};
    line_dec(&position, view->selected + 1);
    line_char(&position, '/');
    line_dec(&position, g_games);
    line_str(&keys, "A: OPEN  L/R: PAGE");
    if (keys.length + 2 + position.length > MENU_CELLS) keys.length = 0;
    line_pad(&keys, MENU_CELLS - position.length);
    for (int i = 0; i < position.length; i++)
        line_char(&keys, position.text[i]);
    text_line(info, 0, 0, MENU_CELLS, FONT_SMALL, &keys);

    for (u32 row = 0; row < MENU_ROWS; row++) {
        if (view->top + row < g_games)
            menu_title(rows, view->top + row, (int)row, 0);
        else
            box_text(rows, 0, (int)row * 16, MENU_CELLS, FONT_TITLE, 0, 0, 0);
    }
    g_scrollOffset = 0;
    text_centred(hint, 0, FONT_SMALL, "SELECT+UP/DOWN: FIRST/LAST");
}

/* Scrolls the selected title when it is longer than its row. */
static void update_menu(const View* view) {
    Line line = {{0}, 0};
    line_title(&line, game_at(view->selected));
    int offset = marquee(line.length, view->time);
    if (offset == g_scrollOffset) return;
    g_scrollOffset = offset;
    menu_title(&g_boxes[1], view->selected, (int)(view->selected - view->top), offset);
}

/* The title on one or two lines: broken at the last space that lets the first line fit. */
static void game_title(TextBox* box, const GameHeader* game) {
    Line title = {{0}, 0};
    line_title(&title, game);
    int cells = box->width / 8, split = title.length;
    if (title.length > cells) {
        split = cells;
        for (int i = cells; i > 0; i--)
            if (title.text[i] == ' ' && title.length - (i + 1) <= cells) {
                split = i;
                break;
            }
    }
    box_text(box, 0, 0, cells, FONT_TITLE, title.text, split, 0);
    int rest = split < title.length && title.text[split] == ' ' ? split + 1 : split;
    box_text(box, 0, 16, cells, FONT_TITLE, title.text + rest, title.length - rest, 0);
}

static void draw_game(const View* view) {
    boxes_reset();
    const GameHeader* game = game_at(view->selected);
    int width = 28 * 8;
    TextBox* title = box_new(GAME_TEXT, GAME_TEXT, width, 32, BANK_FONT);
    TextBox* info = box_new(GAME_TEXT, GAME_TEXT + GAME_INFO_Y, width, 8 * GAME_LINE, BANK_TEXT);
    TextBox* notes = box_new(GAME_TEXT, GAME_TEXT + GAME_INFO_Y + 8 * GAME_LINE, width, 32, BANK_HINT);
    game_title(title, game);

    Line lines[8];
    for (int i = 0; i < 8; i++)
        lines[i].length = 0;
    line_str(&lines[0], "SIZE ");
    line_dec(&lines[0], game->romSize / 1024);
    line_str(&lines[0], "k");
    line_pad(&lines[0], 14);
    line_str(&lines[0], "CRC ");
    line_upper_hex(&lines[0], game->crc);
    line_str(&lines[1], "MODE 21 ");
    line_yes_no(&lines[1], game->flags & FLAG_MODE21);
    line_pad(&lines[1], 14);
    line_str(&lines[1], "SRAM ");
    line_yes_no(&lines[1], game->flags & FLAG_SRAM);
    line_str(&lines[2], "PAL ");
    line_yes_no(&lines[2], game->flags & FLAG_PAL);
    line_pad(&lines[2], 14);
    line_str(&lines[2], "16 BITS ");
    line_yes_no(&lines[2], game->flags & FLAG_16BIT);
    line_str(&lines[3], "AUTOSCROLL ");
    line_hex(&lines[3], game->scrollAddress, 6);
    line_str(&lines[4], "DIFFERENCE ");
    line_yes_no(&lines[4], game->flags & FLAG_DIFFERENCE);
    line_char(&lines[4], ' ');
    line_hex(&lines[4], game->scrollAddress2, 6);
    line_str(&lines[5], "SCALE ");
    line_percent(&lines[5], game->scrollScale);
    line_pad(&lines[5], 14);
    line_str(&lines[5], "OFFSET ");
    line_signed(&lines[5], game->scrollOffset);
    line_str(&lines[6], "MORE SETTINGS ");
    line_hex(&lines[6], game->flags >> 16, 4);
    line_str(&lines[7], "EVEN MORE ");
    line_hex(&lines[7], game->extraSettings, 8);
    for (int i = 0; i < 8; i++)
        text_line(info, 0, i * GAME_LINE, width / 8, FONT_SMALL, &lines[i]);

    Line note = {{0}, 0};
    line_str(&note, "NO EMULATOR IN THIS IMAGE:");
    text_line(notes, 0, 0, width / 8, FONT_SMALL, &note);
    note.length = 0;
    line_str(&note, "ADD FALDRANE_DEBUG.BIN");
    text_line(notes, 0, 10, width / 8, FONT_SMALL, &note);
    if (g_games > 1) {
        note.length = 0;
        line_str(&note, "B: BACK");
        text_line(notes, 0, 22, width / 8, FONT_SMALL, &note);
    }
}

/* The reason on a plain screen; with "A: CONTINUE" when the games can still be shown. */
static void draw_plain(void) {
    boxes_reset();
    TextBox* box = box_new(-8, 64, 256, 32, BANK_TEXT); /* centred within it is centred on screen */
    Line reason = {{0}, 0};
    line_str(&reason, g_reason);
    if (g_reasonGame) line_dec(&reason, g_reasonGame);
    line_char(&reason, 0);
    text_centred(box, 0, FONT_SMALL, (const char*)reason.text);
    if (g_canContinue) text_centred(box, 16, FONT_SMALL, "A: CONTINUE");
}

static void build_sprites(const View* view) {
    g_sprites = 0;
    for (int i = 0; i < g_boxCount; i++)
        box_sprites(&g_boxes[i]);
    if (view->screen == SCREEN_MENU) {
        int y = MENU_TEXT_Y + MENU_ROW_Y + (int)(view->selected - view->top) * 16;
        solid(MENU_PANEL_X, y, MENU_PANEL_W, 16, BANK_BAR, 0);
        solid(MENU_PANEL_X, MENU_PANEL_Y, MENU_PANEL_W, MENU_PANEL_H, BANK_PANEL, 1);
    } else if (view->screen == SCREEN_GAME) {
        solid(GAME_PANEL, GAME_PANEL, SCREEN_W - 2 * GAME_PANEL, SCREEN_H - 2 * GAME_PANEL, BANK_PANEL, 0);
    }
    for (int i = g_sprites; i < 128; i++) {
        g_oam[4 * i] = 1 << 9; /* not displayed */
        g_oam[4 * i + 1] = 0;
        g_oam[4 * i + 2] = 0;
    }
}

static void draw(const View* view) {
    if (view->screen == SCREEN_MENU)
        draw_menu(view);
    else if (view->screen == SCREEN_GAME)
        draw_game(view);
    else
        draw_plain();
    build_sprites(view);
}

/* What the vertical blank puts on screen: the sprites, the changed text boxes and the layers. */
static void present(const View* view) {
    for (int i = 0; i < 128 * 4; i++)
        if ((i & 3) != 3) OAM[i] = g_oam[i]; /* the fourth half-word belongs to the affine data */
    for (int i = 0; i < g_boxCount; i++) {
        TextBox* box = &g_boxes[i];
        if (!box->dirty) continue;
        u32 words = (u32)(box->width / 8 * box->height / 8 * 8);
        copy_words(OBJ_TILES + box->tile * 8, g_objTiles + box->tile * 8, words);
        box->dirty = 0;
    }
    int picture = g_pictureShown && view->screen != SCREEN_PLAIN;
    BG_PALETTE[0] = picture ? g_pictureColour0 : COLOUR_PLAIN;
    REG_BLDCNT = (1 << 6) | (1 << 8) | (1 << 13); /* translucent sprites over BG0 and the backdrop */
    REG_BLDALPHA = 12 | 4 << 8;
    REG_DISPCNT = (u16)(DISPCNT_OBJ_1D | DISPCNT_OBJ | (picture ? DISPCNT_BG0 : 0));
}

/* ---- input ---- */

/* A held key acts again after REPEAT_DELAY frames, then every 4 frames, after 8 repeats every
   2 and after 24 every frame. */
static int repeats(u32 holdTime) {
    if (holdTime < REPEAT_DELAY) return 0;
    u32 t = holdTime - REPEAT_DELAY;
    if (t < 32) return t % 4 == 0;
    if (t < 64) return t % 2 == 0;
    return 1;
}

/* Moves the selection; true when it moved. */
static int navigate(View* view, u32 pressed, u32 held, u32 holdTime) {
    u32 last = g_games - 1, before = view->selected, row = view->selected - view->top;
    u32 maxTop = g_games > MENU_ROWS ? g_games - MENU_ROWS : 0;
    u32 act = pressed | (repeats(holdTime) ? held : 0);
    if ((held & KEY_SELECT) && (act & (KEY_UP | KEY_DOWN))) {
        view->selected = act & KEY_UP ? 0 : last;
    } else if (act & KEY_DOWN) {
        if (view->selected < last)
            view->selected++;
        else if (pressed & KEY_DOWN)
            view->selected = 0;
    } else if (act & KEY_UP) {
        if (view->selected > 0)
            view->selected--;
        else if (pressed & KEY_UP)
            view->selected = last;
    } else if (act & (KEY_RIGHT | KEY_R)) {
        if (view->top == maxTop)
            view->selected = last;
        else {
            view->top = view->top + MENU_ROWS < maxTop ? view->top + MENU_ROWS : maxTop;
            view->selected = view->top + row < last ? view->top + row : last;
        }
    } else if (act & (KEY_LEFT | KEY_L)) {
        if (view->top == 0)
            view->selected = 0;
        else {
            view->top = view->top > MENU_ROWS ? view->top - MENU_ROWS : 0;
            view->selected = view->top + row;
        }
    }
    if (view->selected < view->top) view->top = view->selected;
    if (view->selected >= view->top + MENU_ROWS) view->top = view->selected - (MENU_ROWS - 1);
    return view->selected != before;
}

int main(void) {
    REG_DISPCNT = DISPCNT_FORCED_BLANK;
    REG_WAITCNT = 0x4317; /* cartridge ROM at 3 and 1 wait states, with the prefetch buffer */
    fill_words(OBJ_TILES, 0x11111111u, SOLID_TILES * 8);
    load();

    IRQ_VECTOR = irq_handler;
    REG_DISPSTAT = 1 << 3; /* V-blank interrupt */
    REG_IE = 1;
    REG_IME = 1;

    View view = {SCREEN_PLAIN, 0, 0, 0};
    if (!g_reason) view.screen = g_games == 1 ? SCREEN_GAME : SCREEN_MENU;
    draw(&view);
    u32 held = ~REG_KEYINPUT & 0x3FF, holdTime = 0;

    /* The first frame shown is the finished screen: the display comes on in a vertical blank. */
    for (;;) {
        vblank_wait();
        present(&view);

        u32 keys = ~REG_KEYINPUT & 0x3FF;
        u32 pressed = keys & ~held;
        held = keys;
        holdTime = pressed ? 0 : held ? holdTime + 1 : 0;
        view.time++;

        enum Screen before = view.screen;
        if (view.screen == SCREEN_PLAIN) {
            if ((pressed & (KEY_A | KEY_START)) && g_canContinue)
                view.screen = g_games == 1 ? SCREEN_GAME : SCREEN_MENU;
        } else if (view.screen == SCREEN_MENU) {
            if (pressed & (KEY_A | KEY_START)) {
                view.screen = SCREEN_GAME;
            } else if (navigate(&view, pressed, held, holdTime)) {
                view.time = 0;
                draw(&view);
            }
        } else if (view.screen == SCREEN_GAME) {
            if ((pressed & KEY_B) && g_games > 1) view.screen = SCREEN_MENU;
        }
        if (view.screen != before) {
            view.time = 0;
            draw(&view);
        }
        if (view.screen == SCREEN_MENU) update_menu(&view);
    }
}
