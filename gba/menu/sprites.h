/* The sprites of a screen, gathered in work RAM and copied into OAM in the vertical blank. */
#ifndef FALDRANE_MENU_SPRITES_H
#define FALDRANE_MENU_SPRITES_H

#include "text.h"

/* The solid tiles into the sprite tile memory. */
void sprites_init(void);
/* Starts a screen's sprites afresh. */
void sprites_begin(void);
/* The sprites that show a text box. */
void sprites_box(const TextBox* box);
/* A solid rectangle (sides multiples of 8) of colour 1 of `bank`. */
void sprites_solid(int x, int y, int width, int height, int bank, int translucent);
/* Hides the sprites not used. */
void sprites_end(void);
/* Copies them into OAM. In the vertical blank. */
void sprites_present(void);

#endif
