/* The emulator image at the start of every image: the menu of the games behind it, and the
   chosen game run on the SNES machine until the menu is asked for again. */
#include "game/game.h"
#include "menu/image_data.h"
#include "menu/menu.h"
#include "platform/system.h"

int main(void) {
    system_init();
    MenuPlace place = {0, 0};
    for (int returning = 0;; returning = 1) {
        uint32_t index = menu_run(&place, returning);
        game_run(image_game(0), index);
    }
}
