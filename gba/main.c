/* The emulator image at the start of every image: it checks and loads the menu graphics that
   follow its own bytes, lists every game and shows the chosen game's settings. */
#include "menu/menu.h"
#include "platform/system.h"

int main(void) {
    system_init();
    menu_run();
}
