/* Where the menu's screens put things, and their colours. */
#ifndef FALDRANE_MENU_LAYOUT_H
#define FALDRANE_MENU_LAYOUT_H

#include <stdint.h>

/* Sprite palettes. */
#define BANK_FONT 0    /* font.pal: titles */
#define BANK_BAR 1     /* colour 1: the highlight bar */
#define BANK_PANEL 2   /* colour 1: panels */
#define BANK_TEXT 3    /* colour 1: the program's own lines */
#define BANK_HINT 4    /* colour 1: hint lines */
#define SOLID_TILES 64 /* sprite tiles 0 to 63 are all colour 1 */

#define BGR(r, g, b) ((uint16_t)((r) | (g) << 5 | (b) << 10))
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

#endif
