#include "navigation.h"

#include "characters.h"
#include "image_data.h"
#include "layout.h"
#include "platform/system.h"

#define REPEAT_DELAY 18

/* A held key acts again after REPEAT_DELAY frames, then every 4 frames, after 8 repeats every
   2 and after 24 every frame. */
static int repeats(uint32_t holdTime) {
    if (holdTime < REPEAT_DELAY) return 0;
    uint32_t t = holdTime - REPEAT_DELAY;
    if (t < 32) return t % 4 == 0;
    if (t < 64) return t % 2 == 0;
    return 1;
}

static uint8_t initial_of(const GameHeader* game) {
    return title_initial(game->title, GAME_TITLE_SIZE);
}

/* The first game of the run of games filed under the same letter as game `at`: the games are
   walked forwards from the checkpoint before, block by block towards the start. */
static uint32_t run_start(uint32_t at) {
    uint8_t letter = initial_of(image_game(at));
    uint32_t start = at; /* games start to at share the letter */
    while (start > 0) {
        uint32_t from = (start - 1) / CHECKPOINT_EVERY * CHECKPOINT_EVERY, behindOther = 0;
        const GameHeader* game = image_game(from);
        for (uint32_t i = from; i < start; i++, game = next_game(game))
            if (initial_of(game) != letter) behindOther = i + 1;
        if (behindOther) return behindOther;
        start = from;
    }
    return 0;
}

/* The first game behind game `at` filed under another letter, or the last game. */
static uint32_t next_run(uint32_t at, uint32_t games) {
    const GameHeader* game = image_game(at);
    uint8_t letter = initial_of(game);
    for (uint32_t i = at + 1; i < games; i++) {
        game = next_game(game);
        if (initial_of(game) != letter) return i;
    }
    return games - 1;
}

int navigate(View* view, uint32_t games, uint32_t pressed, uint32_t held, uint32_t holdTime) {
    uint32_t last = games - 1, before = view->selected, row = view->selected - view->top;
    uint32_t maxTop = games > MENU_ROWS ? games - MENU_ROWS : 0;
    uint32_t act = pressed | (repeats(holdTime) ? held : 0);
    if ((held & KEY_SELECT) && (act & (KEY_UP | KEY_DOWN))) {
        view->selected = act & KEY_UP ? 0 : last;
    } else if ((held & KEY_SELECT) && (act & (KEY_LEFT | KEY_RIGHT))) {
        uint32_t at = view->selected;
        if (act & KEY_RIGHT)
            at = next_run(at, games);
        else if ((at = run_start(at)) == view->selected && at > 0)
            at = run_start(at - 1);
        view->selected = at;
        view->top = at < maxTop ? at : maxTop; /* the letter's games from the top row */
    } else if (act & KEY_DOWN) {
        if (view->selected < last)
            view->selected++;
        else if (pressed & KEY_DOWN)
            view->selected = 0;
    } else if (act & KEY_UP) {
        if (view->selected > 0)
            view->selected--;
        else if (pressed & KEY_UP)
            view->selected = last;
    } else if (act & (KEY_RIGHT | KEY_R)) {
        if (view->top == maxTop)
            view->selected = last;
        else {
            view->top = view->top + MENU_ROWS < maxTop ? view->top + MENU_ROWS : maxTop;
            view->selected = view->top + row < last ? view->top + row : last;
        }
    } else if (act & (KEY_LEFT | KEY_L)) {
        if (view->top == 0)
            view->selected = 0;
        else {
            view->top = view->top > MENU_ROWS ? view->top - MENU_ROWS : 0;
            view->selected = view->top + row;
        }
    }
    if (view->selected < view->top) view->top = view->selected;
    if (view->selected >= view->top + MENU_ROWS) view->top = view->selected - (MENU_ROWS - 1);
    return view->selected != before;
}
