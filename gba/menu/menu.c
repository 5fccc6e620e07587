/* The menu's screen: tile mode 0. BG0 shows the background picture as 600 tiles of 8-bit
   colour. Text is drawn by the program into text boxes, rectangles of 4-bit sprite tiles kept in
   a copy of the sprite tile memory in work RAM and copied over in the vertical blank, so that a
   frame never shows half-drawn text. Panels and the highlight bar are sprites of one solid tile
   colour. */
#include "menu.h"

#include "image_data.h"
#include "navigation.h"
#include "screens.h"
#include "sprites.h"
#include "platform/system.h"
#include "platform/video.h"

static ImageData g_image;

uint32_t menu_run(MenuPlace* place, int returning) {
    video_display(DISPLAY_FORCED_BLANK);
    sprites_init();
    image_data_read(&g_image);
    screens_load(&g_image);
    vblank_irq_on();

    const ImageData* image = &g_image;
    const enum Screen listed = image->games == 1 ? SCREEN_GAME : SCREEN_MENU;
    View view = {SCREEN_PLAIN, 0, 0, 0};
    if (!image->reason) view.screen = returning || image->games != 1 ? listed : SCREEN_RUNNING;
    if (returning && place->selected < image->games) {
        view.selected = place->selected;
        view.top = place->top;
    }
    screen_draw(&view);
    uint32_t held = keys_held(), holdTime = 0;

    /* The first frame shown is the finished screen: the display comes on in a vertical blank. */
    for (;;) {
        vblank_wait();
        screen_present(&view);
        if (view.screen == SCREEN_RUNNING) {
            place->selected = view.selected;
            place->top = view.top;
            return view.selected;
        }

        uint32_t keys = keys_held();
        uint32_t pressed = keys & ~held;
        held = keys;
        holdTime = pressed ? 0 : held ? holdTime + 1 : 0;
        view.time++;

        enum Screen before = view.screen;
        if (view.screen == SCREEN_PLAIN) {
            if ((pressed & (KEY_A | KEY_START)) && image->canContinue) view.screen = listed;
        } else if (view.screen == SCREEN_MENU) {
            if (pressed & (KEY_A | KEY_START)) {
                view.screen = SCREEN_GAME;
            } else if (navigate(&view, image->games, pressed, held, holdTime)) {
                view.time = 0;
                screen_menu_moved(&view);
            }
        } else if (view.screen == SCREEN_GAME) {
            if (pressed & (KEY_A | KEY_START))
                view.screen = SCREEN_RUNNING;
            else if ((pressed & KEY_B) && image->games > 1)
                view.screen = SCREEN_MENU;
        }
        if (view.screen != before) {
            view.time = 0;
            screen_draw(&view);
        }
        if (view.screen == SCREEN_MENU) screen_update_menu(&view);
    }
}
