/* The game menu: checks and loads the image's data, lists the games, shows each game's settings
   and chooses the game to run. */
#ifndef FALDRANE_MENU_MENU_H
#define FALDRANE_MENU_MENU_H

#include <stdint.h>

/* Where the menu stands: the game selected and the first row shown. */
typedef struct {
    uint32_t selected, top;
} MenuPlace;

/* Builds the menu afresh and shows it until a game is to start, then shows the panel that stays
   while it runs and returns the game's index (image_game gives its header until a game runs).
   An image of one game starts it at once, unless `returning` from a game: the menu then comes
   back where `place` says. `place` is where the menu stood when the game was chosen. */
uint32_t menu_run(MenuPlace* place, int returning);

#endif
