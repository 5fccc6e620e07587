/* Moving through the list of games with the keys. */
#ifndef FALDRANE_MENU_NAVIGATION_H
#define FALDRANE_MENU_NAVIGATION_H

#include "screens.h"

#include <stdint.h>

/* Moves the selection among `games` games by the keys pressed this frame and those held for
   `holdTime` frames; true when it moved. Up and Down move (going round at the ends), L/R and
   Left/Right page by a screenful keeping the cursor's row, Select with Up or Down jumps to the
   first or the last game; held keys repeat. */
int navigate(View* view, uint32_t games, uint32_t pressed, uint32_t held, uint32_t holdTime);

#endif
