/* Moving through the list of games with the keys. */
#ifndef FALDRANE_MENU_NAVIGATION_H
#define FALDRANE_MENU_NAVIGATION_H

#include "screens.h"

#include <stdint.h>

/* Moves the selection among `games` games by the keys pressed this frame and those held for
   `holdTime` frames; true when it moved. Up and Down move (going round at the ends), L/R and
   Left/Right page by a screenful keeping the cursor's row, Select with Up or Down jumps to the
   first or the last game, Select with Right to the first game filed under the next letter and
   with Left to the first of the selected game's letter (of the letter before when it is there);
   held keys repeat. */
int navigate(View* view, uint32_t games, uint32_t pressed, uint32_t held, uint32_t holdTime);

#endif
