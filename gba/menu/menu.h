/* The game menu: checks and loads the image's data, lists the games and shows each game's
   settings. */
#ifndef FALDRANE_MENU_MENU_H
#define FALDRANE_MENU_MENU_H

/* Shows the menu until the handheld is switched off. */
_Noreturn void menu_run(void);

#endif
