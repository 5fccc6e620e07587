#include "screens.h"

#include "glyphs.h"
#include "layout.h"
#include "placement.h"
#include "sprites.h"
#include "text.h"
#include "platform/system.h"
#include "platform/video.h"

#define MARQUEE_PAUSE 60
#define MARQUEE_FRAMES_PER_PIXEL 2
#define PICTURE_MAP 20 /* the picture's map: screen block 20, behind its 600 tiles */

/* Unpacking targets get a little room behind them: a reference may run past the size. */
static uint32_t g_picture[BACKGROUND_BIN_SIZE / 4 + 8] MENU_EWRAM;
static uint32_t g_fontData[FONT_BIN_SIZE / 4 + 8] MENU_EWRAM;
static uint32_t g_paletteData[BACKGROUND_PAL_SIZE / 4 + 8] MENU_EWRAM;

static const ImageData* g_image;
static uint16_t g_pictureColour0; /* the picture's colour 0, the backdrop behind it */
static int g_pictureShown;
static TextBox g_boxes[MENU_ROWS + 2] MENU_EWRAM; /* set up by each screen */
static int g_boxCount;

/* The menu's boxes: the position line, one box per row and the hint line. Game g is shown by row
   box g % MENU_ROWS wherever its row is, so that a move by one row draws one title. */
#define BOX_POSITION 0
#define BOX_ROW(game) (1 + (int)((game) % MENU_ROWS))
#define BOX_HINT (1 + MENU_ROWS)
#define NO_GAME 0xFFFFFFFFu
#define HINT_FRAMES 240                          /* each hint shows for 4 seconds */
static uint32_t g_rowGame[MENU_ROWS] MENU_EWRAM; /* the game each row box holds, or NO_GAME */
static uint32_t g_scrolledGame;                  /* the game whose title is drawn scrolled */
static int g_scrollOffset;                       /* by how many pixels, as drawn */
static uint32_t g_menuFrames;                    /* since the menu was drawn afresh */
static int g_hint;                               /* which hint line shows */

/* The picture as 600 tiles of 8-bit colour. */
static IWRAM_CODE void show_picture(void) {
    const uint32_t* bitmap = g_picture;
    for (uint32_t ty = 0; ty < 20; ty++)
        for (uint32_t tx = 0; tx < 30; tx++) {
            volatile uint32_t* tile = VIDEO_BG_TILES + (ty * 30 + tx) * 16;
            for (uint32_t y = 0; y < 8; y++) {
                const uint32_t* row = bitmap + ((ty * 8 + y) * BACKGROUND_WIDTH + tx * 8) / 4;
                tile[2 * y] = row[0];
                tile[2 * y + 1] = row[1];
            }
        }
    volatile uint16_t* map = VIDEO_SCREEN_BLOCK(PICTURE_MAP);
    for (uint32_t i = 0; i < 32 * 32; i++) {
        uint32_t tx = i % 32, ty = i / 32;
        map[i] = (uint16_t)(tx < 30 && ty < 20 ? ty * 30 + tx : 0);
    }
    video_bg0((uint16_t)(3 | 1 << 7 | PICTURE_MAP << 8)); /* lowest priority, 256 colours */
}

void screens_load(const ImageData* image) {
    g_image = image;
    g_scrollOffset = -1;
    const Block* blocks = image->blocks;

    /* Without font.pal: the program's text colour, black for the second colour, greys after. */
    uint16_t colours[16];
    for (int i = 0; i < 16; i++)
        colours[i] = i == 1 ? COLOUR_TEXT : i == 2 ? 0 : BGR(2 * i, 2 * i, 2 * i);
    if (image->usable[BLOCK_FONT_PALETTE]) {
        const uint8_t* p = blocks[BLOCK_FONT_PALETTE].data;
        for (int i = 0; i < 16; i++)
            colours[i] = (uint16_t)(p[2 * i] | p[2 * i + 1] << 8);
    }
    for (int i = 0; i < 16; i++)
        VIDEO_OBJ_PALETTE[BANK_FONT * 16 + i] = colours[i];
    VIDEO_OBJ_PALETTE[BANK_BAR * 16 + 1] = COLOUR_BAR;
    VIDEO_OBJ_PALETTE[BANK_PANEL * 16 + 1] = COLOUR_PANEL;
    VIDEO_OBJ_PALETTE[BANK_TEXT * 16 + 1] = COLOUR_TEXT;
    VIDEO_OBJ_PALETTE[BANK_HINT * 16 + 1] = COLOUR_HINT;

    int font = image->usable[BLOCK_FONT];
    if (font) lz77_unpack(blocks[BLOCK_FONT].data, g_fontData);
    glyphs_setup(font ? (const uint8_t*)g_fontData : 0, colours);

    g_pictureShown = image->usable[BLOCK_PICTURE] && image->usable[BLOCK_PALETTE];
    if (g_pictureShown) {
        lz77_unpack(blocks[BLOCK_PALETTE].data, g_paletteData);
        const uint16_t* p = (const uint16_t*)g_paletteData;
        for (uint32_t i = 0; i < 256; i++)
            VIDEO_BG_PALETTE[i] = p[i];
        g_pictureColour0 = p[0];
        lz77_unpack(blocks[BLOCK_PICTURE].data, g_picture);
        show_picture();
    }
}

static void boxes_begin(void) {
    g_boxCount = 0;
    boxes_reset();
}

static TextBox* box_new(int x, int y, int width, int height, int bank) {
    TextBox* box = &g_boxes[g_boxCount++];
    box_open(box, x, y, width, height, bank);
    return box;
}

/* How far the selected title has scrolled after `time` frames: a pause, one pixel every
   MARQUEE_FRAMES_PER_PIXEL frames up to its end, a pause, and again from the start. */
static int marquee(int length, uint32_t time) {
    int overflow = length * 8 - MENU_CELLS * 8;
    if (overflow <= 0) return 0;
    uint32_t moving = (uint32_t)overflow * MARQUEE_FRAMES_PER_PIXEL;
    uint32_t phase = time % (MARQUEE_PAUSE + moving + MARQUEE_PAUSE);
    if (phase < MARQUEE_PAUSE) return 0;
    uint32_t moved = (phase - MARQUEE_PAUSE) / MARQUEE_FRAMES_PER_PIXEL;
    return (int)(moved < (uint32_t)overflow ? moved : (uint32_t)overflow);
}

static void menu_title(uint32_t game, int offset) {
    TextBox* box = &g_boxes[BOX_ROW(game)];
    Line line = {{0}, 0};
    if (game < g_image->games) line_title(&line, image_game(game));
    box_text(box, 0, 0, MENU_CELLS, FONT_TITLE, line.text, line.length, -offset);
}

/* The keys and the position ("12/300"): "A: OPEN  L/R: PAGE" when a space is left before the
   longest position, up to 9,999 games; "A: OPEN" before longer ones. */
static void menu_position(const View* view) {
    static const char allKeys[] = "A: OPEN  L/R: PAGE";
    Line position = {{0}, 0}, keys = {{0}, 0};
    line_dec(&position, g_image->games);
    int longest = 2 * position.length + 1;
    position.length = 0;
    line_dec(&position, view->selected + 1);
    line_char(&position, '/');
    line_dec(&position, g_image->games);
    line_str(&keys, (int)sizeof allKeys - 1 + 1 + longest <= MENU_CELLS ? allKeys : "A: OPEN");
    while (keys.length + position.length < MENU_CELLS)
        line_char(&keys, ' ');
    for (int i = 0; i < position.length; i++)
        line_char(&keys, position.text[i]);
    text_line(&g_boxes[BOX_POSITION], 0, 0, MENU_CELLS, FONT_SMALL, &keys);
}

/* The rows from the view's top: each row box placed at its game's row, and drawn when it holds
   another game. */
static void menu_rows(const View* view) {
    for (uint32_t row = 0; row < MENU_ROWS; row++) {
        uint32_t game = view->top + row;
        g_boxes[BOX_ROW(game)].y = MENU_TEXT_Y + MENU_ROW_Y + (int)row * 16;
        if (g_rowGame[game % MENU_ROWS] == game) continue;
        g_rowGame[game % MENU_ROWS] = game;
        menu_title(game, 0);
    }
}

/* The hint lines, in turn. */
static void menu_hint(int hint) {
    static const char* const hints[2] = {"SELECT+UP/DOWN: FIRST/LAST", "SELECT+LEFT/RIGHT: BY LETTER"};
    text_centred(&g_boxes[BOX_HINT], 0, FONT_SMALL, hints[hint]);
    g_hint = hint;
}

/* The menu's text: the position line, the rows of titles, the hint line. */
static void draw_menu(const View* view) {
    boxes_begin();
    box_new(MENU_TEXT_X, MENU_TEXT_Y, MENU_CELLS * 8, 8, BANK_TEXT);
    for (int i = 0; i < MENU_ROWS; i++) {
        box_new(MENU_TEXT_X, 0, MENU_CELLS * 8, 16, BANK_FONT);
        g_rowGame[i] = NO_GAME;
    }
    box_new(MENU_TEXT_X, MENU_TEXT_Y + MENU_HINT_Y, MENU_CELLS * 8, 8, BANK_HINT);
    g_scrollOffset = 0;
    g_menuFrames = 0;
    menu_position(view);
    menu_rows(view);
    menu_hint(0);
}

static void build_sprites(const View* view);

void screen_menu_moved(const View* view) {
    if (g_scrollOffset) g_rowGame[g_scrolledGame % MENU_ROWS] = NO_GAME; /* back to its start */
    g_scrollOffset = 0;
    menu_position(view);
    menu_rows(view);
    build_sprites(view);
}

void screen_update_menu(const View* view) {
    int hint = (int)(++g_menuFrames / HINT_FRAMES % 2);
    if (hint != g_hint) menu_hint(hint);
    Line line = {{0}, 0};
    line_title(&line, image_game(view->selected));
    int offset = marquee(line.length, view->time);
    if (offset == g_scrollOffset) return;
    g_scrollOffset = offset;
    g_scrolledGame = view->selected;
    menu_title(view->selected, offset);
}

/* The title on one or two lines: broken at the last space that lets the first line fit. */
static void game_title(TextBox* box, const GameHeader* game) {
    Line title = {{0}, 0};
    line_title(&title, game);
    int cells = box->width / 8, split = title.length;
    if (title.length > cells) {
        split = cells;
        for (int i = cells; i > 0; i--)
            if (title.text[i] == ' ' && title.length - (i + 1) <= cells) {
                split = i;
                break;
            }
    }
    box_text(box, 0, 0, cells, FONT_TITLE, title.text, split, 0);
    int rest = split < title.length && title.text[split] == ' ' ? split + 1 : split;
    box_text(box, 0, 16, cells, FONT_TITLE, title.text + rest, title.length - rest, 0);
}

static void draw_game(const View* view) {
    boxes_begin();
    const GameHeader* game = image_game(view->selected);
    int width = 28 * 8;
    TextBox* title = box_new(GAME_TEXT, GAME_TEXT, width, 32, BANK_FONT);
    TextBox* info = box_new(GAME_TEXT, GAME_TEXT + GAME_INFO_Y, width, 8 * GAME_LINE, BANK_TEXT);
    TextBox* notes = box_new(GAME_TEXT, GAME_TEXT + GAME_INFO_Y + 8 * GAME_LINE, width, 32, BANK_HINT);
    game_title(title, game);

    Line lines[8];
    for (int i = 0; i < 8; i++)
        lines[i].length = 0;
    line_str(&lines[0], "SIZE ");
    line_dec(&lines[0], game->romSize / 1024);
    line_str(&lines[0], "k");
    line_pad(&lines[0], 14);
    line_str(&lines[0], "CRC ");
    line_upper_hex(&lines[0], game->crc);
    line_str(&lines[1], "MODE 21 ");
    line_yes_no(&lines[1], game->flags & FLAG_MODE21);
    line_pad(&lines[1], 14);
    line_str(&lines[1], "SRAM ");
    line_yes_no(&lines[1], game->flags & FLAG_SRAM);
    line_str(&lines[2], "PAL ");
    line_yes_no(&lines[2], game->flags & FLAG_PAL);
    line_pad(&lines[2], 14);
    line_str(&lines[2], "16 BITS ");
    line_yes_no(&lines[2], game->flags & FLAG_16BIT);
    line_str(&lines[3], "AUTOSCROLL ");
    line_hex(&lines[3], game->scrollAddress, 6);
    line_str(&lines[4], "DIFFERENCE ");
    line_yes_no(&lines[4], game->flags & FLAG_DIFFERENCE);
    line_char(&lines[4], ' ');
    line_hex(&lines[4], game->scrollAddress2, 6);
    line_str(&lines[5], "SCALE ");
    line_percent(&lines[5], game->scrollScale);
    line_pad(&lines[5], 14);
    line_str(&lines[5], "OFFSET ");
    line_signed(&lines[5], game->scrollOffset);
    line_str(&lines[6], "MORE SETTINGS ");
    line_hex(&lines[6], game->flags >> MORE_SETTINGS_SHIFT, 4);
    line_str(&lines[7], "EVEN MORE ");
    line_hex(&lines[7], game->extraSettings, 8);
    for (int i = 0; i < 8; i++)
        text_line(info, 0, i * GAME_LINE, width / 8, FONT_SMALL, &lines[i]);

    Line note = {{0}, 0};
    line_str(&note, "A: START");
    text_line(notes, 0, 0, width / 8, FONT_SMALL, &note);
    if (g_image->games > 1) {
        note.length = 0;
        line_str(&note, "B: BACK");
        text_line(notes, 0, 22, width / 8, FONT_SMALL, &note);
    }
}

/* While a game runs: its title, "RUNNING" and the keys that end it. */
static void draw_running(const View* view) {
    boxes_begin();
    int width = 28 * 8;
    TextBox* title = box_new(GAME_TEXT, GAME_TEXT, width, 32, BANK_FONT);
    TextBox* info = box_new(GAME_TEXT, GAME_TEXT + GAME_INFO_Y, width, 8, BANK_TEXT);
    TextBox* notes = box_new(GAME_TEXT, GAME_TEXT + GAME_INFO_Y + 8 * GAME_LINE, width, 8, BANK_HINT);
    game_title(title, image_game(view->selected));
    text_centred(info, 0, FONT_SMALL, "RUNNING");
    text_centred(notes, 0, FONT_SMALL, "L+R+SELECT+START: MENU");
}

/* The reason on a plain screen; with "A: CONTINUE" when the games can still be shown. */
static void draw_plain(void) {
    boxes_begin();
    TextBox* box = box_new(-8, 64, 256, 32, BANK_TEXT); /* centred within it is centred on screen */
    Line reason = {{0}, 0};
    line_str(&reason, g_image->reason);
    if (g_image->reasonGame) line_dec(&reason, g_image->reasonGame);
    line_char(&reason, 0);
    text_centred(box, 0, FONT_SMALL, (const char*)reason.text);
    if (g_image->canContinue) text_centred(box, 16, FONT_SMALL, "A: CONTINUE");
}

static void build_sprites(const View* view) {
    sprites_begin();
    for (int i = 0; i < g_boxCount; i++)
        sprites_box(&g_boxes[i]);
    if (view->screen == SCREEN_MENU) {
        int y = MENU_TEXT_Y + MENU_ROW_Y + (int)(view->selected - view->top) * 16;
        sprites_solid(MENU_PANEL_X, y, MENU_PANEL_W, 16, BANK_BAR, 0);
        sprites_solid(MENU_PANEL_X, MENU_PANEL_Y, MENU_PANEL_W, MENU_PANEL_H, BANK_PANEL, 1);
    } else if (view->screen == SCREEN_GAME || view->screen == SCREEN_RUNNING) {
        sprites_solid(GAME_PANEL, GAME_PANEL, SCREEN_WIDTH - 2 * GAME_PANEL, SCREEN_HEIGHT - 2 * GAME_PANEL,
                      BANK_PANEL, 0);
    }
    sprites_end();
}

void screen_draw(const View* view) {
    if (view->screen == SCREEN_MENU)
        draw_menu(view);
    else if (view->screen == SCREEN_GAME)
        draw_game(view);
    else if (view->screen == SCREEN_RUNNING)
        draw_running(view);
    else
        draw_plain();
    build_sprites(view);
}

void screen_present(const View* view) {
    sprites_present();
    for (int i = 0; i < g_boxCount; i++)
        box_present(&g_boxes[i]);
    int picture = g_pictureShown && view->screen != SCREEN_PLAIN;
    VIDEO_BG_PALETTE[0] = picture ? g_pictureColour0 : COLOUR_PLAIN;
    video_blend((1 << 6) | (1 << 8) | (1 << 13),
                12 | 4 << 8); /* translucent sprites over BG0 and the backdrop */
    video_display((uint16_t)(DISPLAY_OBJ_1D | DISPLAY_OBJ | (picture ? DISPLAY_BG0 : 0)));
}
