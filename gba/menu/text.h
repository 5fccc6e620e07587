/* Text boxes: rectangles of text drawn into a copy of the sprite tile memory in work RAM, and
   the lines of characters drawn into them. */
#ifndef FALDRANE_MENU_TEXT_H
#define FALDRANE_MENU_TEXT_H

#include "glyphs.h"

#include "faldrane_image.h"

#include <stdint.h>

/* A rectangle of text on screen: whole sprites of 32 x 32 pixels, the last row of sprites 8, 16
   or 32 high, their tiles in one run from `tile`. */
typedef struct {
    int x, y, width, height; /* width a multiple of 32, height of 8 */
    int tile;
    int bank;
    int dirty;
} TextBox;

/* Boxes are opened afresh for each screen: their tiles follow the solid ones again. */
void boxes_reset(void);
/* Opens a blank box whose tiles follow the last box's. */
void box_open(TextBox* box, int x, int y, int width, int height, int bank);
/* Draws `length` characters into `cells` cells from cell column `cell` and pixel row `y` of the
   box, the text starting `offset` pixels right of the first cell (negative: left of it, cut). */
void box_text(TextBox* box, int cell, int y, int cells, enum Font font, const uint8_t* text, int length,
              int offset);
/* Copies a box's tiles into the sprite tile memory when they changed. In the vertical blank. */
void box_present(TextBox* box);

void fill_words(volatile uint32_t* dst, uint32_t value, uint32_t words);

/* A line of characters being put together. */
typedef struct {
    uint8_t text[48];
    int length;
} Line;

void line_char(Line* line, uint8_t c);
void line_str(Line* line, const char* s);
void line_dec(Line* line, uint32_t value);
void line_signed(Line* line, int32_t value);
/* "0x" and at least `digits` lower-case hexadecimal digits, as the window shows them. */
void line_hex(Line* line, uint32_t value, int digits);
/* Eight upper-case hexadecimal digits. */
void line_upper_hex(Line* line, uint32_t value);
/* Spaces up to `column`, and at least two. */
void line_pad(Line* line, int column);
void line_yes_no(Line* line, uint32_t on);
/* The title's characters, one glyph code each (characters.h). */
void line_title(Line* line, const GameHeader* game);
/* The percent the user typed for a scale the header holds as p * 256 / 100: the least p that
   gives it, marked "~" when none gives it exactly. */
void line_percent(Line* line, int32_t scale);

void text_line(TextBox* box, int cell, int y, int cells, enum Font font, const Line* line);
void text_centred(TextBox* box, int y, enum Font font, const char* text);

#endif
