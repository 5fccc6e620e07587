/*
 * Draws text into g_objTiles, a work RAM copy of the sprite tiles, and puts together the lines to
 * draw. For each screen boxes_reset comes first, then box_open hands every box the next run of
 * tiles. Drawing marks a box dirty, and box_present later copies only dirty boxes to video memory.
 * The line functions append glyph codes to a Line, which text_line passes on to box_text.
 */
#include "text.h"

#include "characters.h"
#include "layout.h"
#include "placement.h"
#include "platform/system.h"
#include "platform/video.h"

/* Lies in the overlay shared with the running game, so boxes have to be opened and drawn again
   after a game has run. */
static uint32_t g_objTiles[1024 * 8] MENU_EWRAM; /* what the sprite tile memory shows */
static int g_nextTile;

/* The volatile destination keeps every store a whole word; sprite tile memory ignores byte writes. */
IWRAM_CODE void fill_words(volatile uint32_t* dst, uint32_t value, uint32_t words) {
    for (uint32_t i = 0; i < words; i++)
        dst[i] = value;
}

void boxes_reset(void) {
    g_nextTile = SOLID_TILES;
}

/* The box starts dirty so that its cleared tiles replace the old ones in video memory even when no
   text is drawn. */
void box_open(TextBox* box, int x, int y, int width, int height, int bank) {
    box->x = x;
    box->y = y;
    box->width = width;
    box->height = height;
    box->bank = bank;
    box->tile = g_nextTile;
    box->dirty = 1;
    g_nextTile += width / 8 * height / 8;
    fill_words(g_objTiles + box->tile * 8, 0, (uint32_t)(width / 8 * height / 8 * 8));
}

/* The word of 8 pixels of cell column `cell`, pixel row `y`. */
static IWRAM_CODE uint32_t* box_word(const TextBox* box, int cell, int y) {
    /* Follows the tile order of sprites_box. In a box 64 x 48, cell 5 and row 41 give strip 1 with
       2 tile rows: tile 32 + 8 + 4 + 1 = 45 of the box, pixel row 1. */
    int strip = y / 32, across = box->width / 32;
    int stripRows = box->height - strip * 32 < 32 ? (box->height - strip * 32) / 8 : 4;
    int tile = box->tile + strip * across * 16 + (cell / 4) * 4 * stripRows + ((y % 32) / 8) * 4 + cell % 4;
    return &g_objTiles[tile * 8 + y % 8];
}

/* Writes every one of the `cells` cells, blank where the text does not reach, so a shorter text
   erases a longer one. */
IWRAM_CODE void box_text(TextBox* box, int cell, int y, int cells, enum Font font, const uint8_t* text,
                         int length, int offset) {
    static const uint32_t blank[16];
    int height = font == FONT_TITLE ? 16 : 8;
    for (int i = 0; i < cells; i++) {
        int p = i * 8 - offset;
        /* Rounds down for negative p too. With offset 3, cell 0 has p = -3, g = -1 and shift = 5:
           the cell shows 3 blank pixels, then the first 5 of character 0. */
        int g = p >= 0 ? p / 8 : -((7 - p) / 8);
        int shift = p - g * 8;
        const uint32_t* a = g >= 0 && g < length ? glyph_rows(font, text[g]) : blank;
        const uint32_t* b = shift && g + 1 >= 0 && g + 1 < length ? glyph_rows(font, text[g + 1]) : blank;
        uint32_t* word = 0;
        for (int r = 0; r < height; r++, word++) {
            /* The next tile row is not adjacent in memory, so the pointer is fetched again at each
               multiple of 8. An unshifted glyph is copied as it is, since a shift by 32 would be
               undefined. */
            if (r == 0 || (y + r) % 8 == 0) word = box_word(box, cell + i, y + r);
            *word = shift ? a[r] >> 4 * shift | b[r] << (32 - 4 * shift) : a[r];
        }
    }
    box->dirty = 1;
}

void box_present(TextBox* box) {
    if (!box->dirty) return;
    uint32_t words = (uint32_t)(box->width / 8 * box->height / 8 * 8);
    dma_copy_words(VIDEO_OBJ_TILES + box->tile * 8, g_objTiles + box->tile * 8, words);
    box->dirty = 0;
}

void line_char(Line* line, uint8_t c) {
    /* Characters that do not fit are dropped, so no line function can overrun the text. */
    if (line->length < (int)sizeof(line->text)) line->text[line->length++] = c;
}

void line_str(Line* line, const char* s) {
    while (*s)
        line_char(line, (uint8_t)*s++);
}

void line_dec(Line* line, uint32_t value) {
    /* Ten digits hold the largest value, 4294967295. They come out lowest first and are appended
       in reverse. */
    char digits[10];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        line_char(line, (uint8_t)digits[--n]);
}

void line_signed(Line* line, int32_t value) {
    if (value < 0) {
        line_char(line, '-');
        /* Negating as unsigned also works for the lowest value, -2147483648. */
        line_dec(line, 0u - (uint32_t)value);
    } else {
        line_dec(line, (uint32_t)value);
    }
}

/* "0x" and at least `digits` lower-case hexadecimal digits, as the window shows them. */
void line_hex(Line* line, uint32_t value, int digits) {
    line_str(line, "0x");
    int n = 8;
    /* Drops leading zeros down to `digits`: 0x1A3 with 2 digits stays at three and gives "0x1a3". */
    while (n > digits && !(value >> 4 * (n - 1)))
        n--;
    for (int shift = 4 * (n - 1); shift >= 0; shift -= 4)
        line_char(line, (uint8_t) "0123456789abcdef"[(value >> shift) & 15]);
}

void line_upper_hex(Line* line, uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4)
        line_char(line, (uint8_t) "0123456789ABCDEF"[(value >> shift) & 15]);
}

/* Spaces up to `column`, and at least two. */
void line_pad(Line* line, int column) {
    line_str(line, "  ");
    while (line->length < column)
        line_char(line, ' ');
}

void line_yes_no(Line* line, uint32_t on) {
    line_str(line, on ? "YES" : "NO");
}

void line_title(Line* line, const GameHeader* game) {
    const uint8_t* title = (const uint8_t*)game->title;
    int length = 0;
    /* A title that fills its field needs no zero at the end. */
    while (length < GAME_TITLE_SIZE && title[length])
        length++;
    for (int at = 0; at < length;) {
        /* title_code has to move `at` past the bytes it takes, or the loop would not end. */
        uint8_t code = title[at] < 0x80 ? title[at++] : title_code(title, length, &at);
        if (code != CODE_NO_CELL) line_char(line, code);
    }
}

/* The percent the user typed for a scale the header holds as p * 256 / 100: the least p that
   gives it, marked "~" when none gives it exactly. */
void line_percent(Line* line, int32_t scale) {
    if (scale < 0) {
        line_signed(line, scale);
        line_str(line, "/256");
        return;
    }
    /* Rounds s * 100 / 256 up, in two parts to avoid overflow. 84 gives 33, and 33 * 256 / 100 is
       84 again; 85 gives 34, which leads back to 87, so it shows as "~34%". The bound on p keeps p
       * 256 within 32 bits. */
    uint32_t s = (uint32_t)scale, p = s / 256 * 100 + ((s % 256) * 100 + 255) / 256;
    if (p < (1u << 23) && p * 256 / 100 != s) line_char(line, '~');
    line_dec(line, p);
    line_char(line, '%');
}

void text_line(TextBox* box, int cell, int y, int cells, enum Font font, const Line* line) {
    box_text(box, cell, y, cells, font, line->text, line->length, 0);
}

/* Text wider than the box gets a negative offset and loses both ends equally. */
void text_centred(TextBox* box, int y, enum Font font, const char* text) {
    Line line = {{0}, 0};
    line_str(&line, text);
    box_text(box, 0, y, box->width / 8, font, line.text, line.length, (box->width - line.length * 8) / 2);
}
