/* The menu's screens: the plain screen with a reason, the list of games, a game's screen with its
   settings, and the panel that shows while a game runs. Each is drawn into work RAM and shown in
   the vertical blank. */
#ifndef FALDRANE_MENU_SCREENS_H
#define FALDRANE_MENU_SCREENS_H

#include "image_data.h"

#include <stdint.h>

enum Screen { SCREEN_PLAIN, SCREEN_MENU, SCREEN_GAME, SCREEN_RUNNING };

typedef struct {
    enum Screen screen;
    uint32_t selected, top;
    uint32_t time; /* frames since the selection or the screen changed */
} View;

/* Loads what the image's graphics blocks hold: the picture into background 0, the palettes, the
   font. A block that cannot be used is left out: no picture, the program's letters, its own
   colours. With the display blanked. */
void screens_load(const ImageData* image);
/* Draws the view's screen afresh. */
void screen_draw(const View* view);
/* Draws what a move in the menu changed: the position, the rows that show other games. */
void screen_menu_moved(const View* view);
/* Scrolls the selected title of the menu when it is longer than its row; turns the hint lines. */
void screen_update_menu(const View* view);
/* What the vertical blank puts on screen: the sprites, the changed text boxes and the layers. */
void screen_present(const View* view);

#endif
