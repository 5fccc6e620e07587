#include "glyphs.h"

#include "faldrane_image.h"
#include "pixel_font.h"
#include "placement.h"

#define TITLE_GLYPHS (FONT_GLYPHS + 1) /* the last one is the box */
#define SMALL_GLYPHS (PIXEL_FONT_BOX - PIXEL_FONT_FIRST + 1)

static uint32_t g_titleGlyphs[TITLE_GLYPHS][16] MENU_EWRAM; /* 8 x 16 */
static uint32_t g_smallGlyphs[SMALL_GLYPHS][8] MENU_EWRAM;  /* 8 x 8 */

static uint32_t luminance(uint16_t colour) {
    return 2 * (colour & 31) + 4 * (colour >> 5 & 31) + (colour >> 10 & 31);
}

/* Draws a letter of the program's font into 8-pixel rows, `scale` (1 or 2) rows for each of its
   rows, starting one pixel in; with a shadow colour, a shadow one pixel down and right. */
static void pixel_glyph(uint32_t* rows, int height, int code, int scale, uint32_t ink, uint32_t shadow) {
    int index = code >= PIXEL_FONT_FIRST && code <= PIXEL_FONT_LAST ? code - PIXEL_FONT_FIRST
                                                                    : PIXEL_FONT_BOX - PIXEL_FONT_FIRST;
    const PixelGlyph* glyph = &kPixelFont[index];
    uint32_t above = 0;
    for (int y = 0; y < height; y++) {
        uint32_t mask = 0;
        const char* dots = glyph->rows[y >> (scale - 1)];
        for (int x = 0; x < 5; x++)
            if (dots[x] == '#') mask |= 0xFu << 4 * (x + 1);
        uint32_t row = mask & (ink * 0x11111111u);
        if (shadow) row |= (above << 4) & ~mask & (shadow * 0x11111111u);
        rows[y] = row;
        above = mask;
    }
}

/* How the title glyphs are made from the image's font; glyphs are made when first drawn. */
static struct {
    const uint8_t* font; /* unpacked, or 0 when it cannot be used */
    int narrow, start;
    int shifted; /* narrowed from columns 1 and 2, 3 and 4, ... rather than 0 and 1, 2 and 3, ... */
    uint32_t ink, shadow;
    uint8_t pick[256];
    uint8_t titleReady[TITLE_GLYPHS];
    uint8_t smallReady[SMALL_GLYPHS];
} g_glyphs;

/* The number of nibbles of x that are not 0. */
static uint32_t nibbles_set(uint32_t x) {
    x |= x >> 2;
    x |= x >> 1;
    return (x & 0x11111111u) * 0x11111111u >> 28;
}

/* True when pairing the columns 1 and 2, 3 and 4, ... puts fewer unlike pixels together than
   pairing 0 and 1, 2 and 3, ..., over the glyphs of the digits and capitals ('0' to 'Z'): a font
   drawn with its dots doubled keeps every column of its letters with the better pairing. Run once
   a menu, from the cartridge: kept out of the IWRAM code that calls it. */
static __attribute__((noinline)) int pairs_from_second_column(const uint32_t* words) {
    uint32_t unlike[2] = {0, 0};
    const uint32_t glyphWords = FONT_GLYPH_BYTES / 4;
    for (uint32_t i = ('0' - FONT_FIRST_CODE) * glyphWords; i < ('Z' + 1 - FONT_FIRST_CODE) * glyphWords;
         i += 16)
        for (uint32_t k = 0; k < 8; k++) {
            /* Row k of two tiles side by side: 16 pixels, a nibble each. */
            uint32_t l = words[i + k], r = words[i + k + 8], dl = l ^ l >> 4, dr = r ^ r >> 4;
            unlike[0] += nibbles_set((dl & 0x0F0F0F0Fu) | (dr & 0x0F0F0F0Fu) << 4);
            unlike[1] += nibbles_set((dl & 0x00F0F0F0u) >> 4 | (dr & 0x00F0F0F0u) | (l >> 28 ^ r) << 28);
        }
    return unlike[1] < unlike[0];
}

/* A font whose ink lies within 8 columns keeps those 8 columns; a wider one is narrowed by
   taking of each pair of columns the pixel with ink, the brighter where both have, the columns
   paired as pairs_from_second_column finds best. Blank glyphs, and every glyph when the font
   cannot be used, are the program's letters at double height in the font's brightest colour
   with its darkest as shadow. */
IWRAM_CODE void glyphs_setup(const uint8_t* font, const uint16_t* palette) {
    for (int i = 0; i < TITLE_GLYPHS; i++)
        g_glyphs.titleReady[i] = 0;
    for (int i = 0; i < SMALL_GLYPHS; i++)
        g_glyphs.smallReady[i] = 0;
    uint32_t ink = 1, dark = 1;
    for (uint32_t i = 2; i < 16; i++) {
        if (luminance(palette[i]) > luminance(palette[ink])) ink = i;
        if (luminance(palette[i]) < luminance(palette[dark])) dark = i;
    }
    g_glyphs.font = font;
    g_glyphs.ink = ink;
    g_glyphs.shadow = dark != ink ? dark : 0;

    int first = 16, last = -1;
    if (font) {
        const uint32_t* words = (const uint32_t*)font;
        uint32_t left = 0, right = 0;
        for (uint32_t i = 0; i < FONT_BIN_SIZE / 4; i += 16) {
            for (uint32_t k = 0; k < 8; k++)
                left |= words[i + k];
            for (uint32_t k = 8; k < 16; k++)
                right |= words[i + k];
        }
        for (int x = 0; x < 16; x++)
            if ((x < 8 ? left : right) >> 4 * (x % 8) & 15) {
                if (first > x) first = x;
                last = x;
            }
    }
    g_glyphs.narrow = last - first >= 8;
    g_glyphs.shifted = g_glyphs.narrow && last < 15 && pairs_from_second_column((const uint32_t*)font);
    int start = g_glyphs.narrow ? 0 : (first + last + 1) / 2 - 4;
    g_glyphs.start = start < 0 ? 0 : start > 8 ? 8 : start;
    for (uint32_t pair = 0; pair < 256; pair++) {
        uint32_t a = pair & 15, b = pair >> 4;
        g_glyphs.pick[pair] = (uint8_t)(!a                                              ? b
                                        : !b                                            ? a
                                        : luminance(palette[b]) > luminance(palette[a]) ? b
                                                                                        : a);
    }
}

/* Title glyph c (code 32 + c; FONT_GLYPHS for the box). */
static void make_title_glyph(int c) {
    uint32_t* rows = g_titleGlyphs[c];
    uint32_t ink = 0;
    if (g_glyphs.font && c < FONT_GLYPHS) {
        const uint32_t* glyph = (const uint32_t*)(g_glyphs.font + FONT_GLYPH_BYTES * c);
        int start = g_glyphs.start;
        for (int y = 0; y < 16; y++) {
            /* Tiles top left, top right, bottom left, bottom right; a word is a row of 8. */
            uint32_t left = glyph[(y / 8) * 16 + y % 8], right = glyph[(y / 8) * 16 + 8 + y % 8], row = 0;
            if (g_glyphs.narrow) {
                if (g_glyphs.shifted) {
                    right = right << 4 | left >> 28;
                    left <<= 4;
                }
                for (int x = 0; x < 4; x++)
                    row |= (uint32_t)g_glyphs.pick[left >> 8 * x & 0xFF] << 4 * x |
                           (uint32_t)g_glyphs.pick[right >> 8 * x & 0xFF] << 4 * (x + 4);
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
        pixel_glyph(rows, 16, c < FONT_GLYPHS ? FONT_FIRST_CODE + c : PIXEL_FONT_BOX, 2, g_glyphs.ink,
                    g_glyphs.shadow);
    }
    g_glyphs.titleReady[c] = 1;
}

const uint32_t* glyph_rows(enum Font font, uint8_t c) {
    if (font == FONT_TITLE) {
        int i = c >= FONT_FIRST_CODE && c < FONT_FIRST_CODE + FONT_GLYPHS ? c - FONT_FIRST_CODE : FONT_GLYPHS;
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
