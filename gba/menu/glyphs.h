/* The glyphs text is drawn with: titles in 8 x 16 cells made from the image's font, the
   program's own lines in 8 x 8 cells of its 5 x 8 letters. Each glyph is made when first drawn;
   a row of 8 pixels is one word of 4-bit pixels. */
#ifndef FALDRANE_MENU_GLYPHS_H
#define FALDRANE_MENU_GLYPHS_H

#include <stdint.h>

enum Font { FONT_TITLE, FONT_SMALL };

/* Prepares the title glyphs: `font` is font.bin unpacked, or 0 when it cannot be used; `palette`
   the 16 colours titles are shown in. Forgets every glyph made before. */
void glyphs_setup(const uint8_t* font, const uint16_t* palette);

/* The rows of the glyph of code c: 16 for FONT_TITLE, 8 for FONT_SMALL. */
const uint32_t* glyph_rows(enum Font font, uint8_t c);

#endif
