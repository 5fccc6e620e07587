/* The front-end program at the start of every image: it loads the menu graphics that follow its
   own bytes, lists the games and shows the chosen game's settings. It runs no SNES code.

   Screen: bitmap mode 4 shows the background picture; text is drawn with 16 x 16 sprites whose
   tiles are the font glyphs, unpacked into the sprite tile memory that mode 4 leaves free. */

#include <stddef.h>
#include <stdint.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef int32_t s32;

#define REG16(address) (*(volatile u16*)(address))
#define REG_DISPCNT REG16(0x04000000)
#define REG_DISPSTAT REG16(0x04000004)
#define REG_WIN0H REG16(0x04000040)
#define REG_WIN0V REG16(0x04000044)
#define REG_WININ REG16(0x04000048)
#define REG_WINOUT REG16(0x0400004A)
#define REG_BLDCNT REG16(0x04000050)
#define REG_BLDY REG16(0x04000054)
#define REG_KEYINPUT REG16(0x04000130)
#define REG_IE REG16(0x04000200)
#define REG_IME REG16(0x04000208)
#define IRQ_VECTOR (*(void (*volatile*)(void))0x03007FFC)

#define BG_PALETTE ((volatile u16*)0x05000000)
#define OBJ_PALETTE ((volatile u16*)0x05000200)
#define OAM ((volatile u16*)0x07000000)
#define PICTURE_VRAM ((void*)0x06000000)
#define FONT_VRAM ((void*)0x06014000)
#define EWRAM_BUFFER ((void*)0x02000000)

#define ROM_START 0x08000000u
#define ROM_LIMIT 0x0A000000u /* 32 MiB of cartridge address space */

#define DISPCNT_MODE4 4
#define DISPCNT_FORCED_BLANK (1 << 7)
#define DISPCNT_OBJ_1D (1 << 6)
#define DISPCNT_BG2 (1 << 10)
#define DISPCNT_OBJ (1 << 12)
#define DISPCNT_WIN0 (1 << 13)

#define KEY_A (1 << 0)
#define KEY_B (1 << 1)
#define KEY_START (1 << 3)
#define KEY_RIGHT (1 << 4)
#define KEY_LEFT (1 << 5)
#define KEY_UP (1 << 6)
#define KEY_DOWN (1 << 7)
#define KEY_R (1 << 8)
#define KEY_L (1 << 9)

#define SCREEN_W 240
#define SCREEN_H 160
#define CELL 16
#define COLUMNS (SCREEN_W / CELL)
#define SPRITES 128

#define PICTURE_SIZE 38400u
#define PICTURE_AREA 0x14000u /* mode 4's background memory, both pages */
#define PALETTE_SIZE 512u
#define FONT_SIZE 16384u
#define FONT_FIRST 32
#define FONT_LAST 159
#define FONT_TILE_BASE 512 /* sprite tile number of 0x06014000 */

#define MAX_GAMES 256 /* the menu picks a game by an 8-bit index */
/* The menu fills the panel of the built-in picture: 7 rows of 14 glyphs from (8, 44). */
#define MENU_LEFT 8
#define MENU_TOP 44
#define MENU_ROWS 7
#define MENU_COLUMNS 14
#define MARQUEE_PAUSE 60
#define MARQUEE_STEP 10
#define REPEAT_DELAY 18
#define REPEAT_EVERY 4

extern const u8 __rom_end[];
extern void irq_handler(void);

/* The 64-byte header in front of each game's ROM data. */
typedef struct {
    char title[32];
    u32 romSize;
    u32 crc;
    u32 flags;
    u32 extraSettings;
    u32 scrollAddress;
    u32 scrollAddress2;
    s32 scrollScale;
    s32 scrollOffset;
} GameHeader;

#define FLAG_MODE21 (1u << 0)
#define FLAG_PAL (1u << 1)
#define FLAG_SRAM (1u << 2)
#define FLAG_DIFFERENCE (1u << 3)
#define FLAG_16BIT (1u << 4)

enum Screen { SCREEN_MENU, SCREEN_GAME, SCREEN_EMPTY };

static const GameHeader* g_games[MAX_GAMES];
static u32 g_listed; /* headers found, at most MAX_GAMES */
static u32 g_count;  /* the image's game count */
static u16 g_oam[SPRITES * 4];
static int g_sprites;

/* gcc may turn loops into these calls; there is no C library. */
void* memset(void* dst, int value, size_t n) {
    u8* d = dst;
    while (n--) *d++ = (u8)value;
    return dst;
}

void* memcpy(void* dst, const void* src, size_t n) {
    u8* d = dst;
    const u8* s = src;
    while (n--) *d++ = *s++;
    return dst;
}

/* BIOS LZ77UnCompReadNormalWrite8bit: for work RAM. */
static void lz77_wram(const void* src, void* dst) {
    register const void* r0 __asm__("r0") = src;
    register void* r1 __asm__("r1") = dst;
    __asm__ volatile("swi 0x11" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
}

/* BIOS LZ77UnCompReadNormalWrite16bit: for video and palette memory, which take no byte writes. */
static void lz77_vram(const void* src, void* dst) {
    register const void* r0 __asm__("r0") = src;
    register void* r1 __asm__("r1") = dst;
    __asm__ volatile("swi 0x12" : "+r"(r0), "+r"(r1) : : "r2", "r3", "memory");
}

static void vblank_wait(void) {
    __asm__ volatile("swi 0x05" : : : "r0", "r1", "r2", "r3", "memory");
}

static u32 read32(const u8* p) { return *(const u32*)p; }

/* The unpacked size of an LZ77 block, or 0 when the block is not one that fits `limit`. */
static u32 lz77_size(const u8* data, u32 length, u32 limit) {
    if (length < 4 || data[0] != 0x10) return 0;
    u32 size = read32(data) >> 8;
    return size <= limit ? size : 0;
}

/* One graphics block: a 32-bit length, then that many bytes. False when it runs past the ROM. */
static int next_block(const u8** cursor, const u8** data, u32* length) {
    u32 at = (u32)*cursor;
    if (at < ROM_START || at + 4 > ROM_LIMIT) return 0;
    u32 n = read32(*cursor);
    if (n > ROM_LIMIT - (at + 4)) return 0;
    *data = *cursor + 4;
    *length = n;
    *cursor = *data + n;
    return 1;
}

static void clear_words(volatile void* dst, u32 bytes) {
    volatile u32* d = dst;
    for (u32 i = 0; i < bytes / 4; i++) d[i] = 0;
}

/* Loads the four graphics blocks and returns where the game count lies, or 0 when the data
   behind the program is cut short. A block of another form is left out; what it would have
   filled stays clear, whatever an earlier program left there. */
static const u8* load_graphics(void) {
    clear_words(PICTURE_VRAM, PICTURE_AREA);
    clear_words(FONT_VRAM, FONT_SIZE);
    clear_words(BG_PALETTE, PALETTE_SIZE);
    clear_words(OBJ_PALETTE, 32);

    const u8* cursor = __rom_end;
    const u8 *picture, *palette, *font, *fontPalette;
    u32 pictureLength, paletteLength, fontLength, fontPaletteLength;
    if (!next_block(&cursor, &picture, &pictureLength) || !next_block(&cursor, &palette, &paletteLength) ||
        !next_block(&cursor, &font, &fontLength) || !next_block(&cursor, &fontPalette, &fontPaletteLength))
        return 0;

    if (lz77_size(picture, pictureLength, PICTURE_AREA)) lz77_vram(picture, PICTURE_VRAM);

    u32 paletteSize = lz77_size(palette, paletteLength, 0x40000);
    if (paletteSize) {
        lz77_wram(palette, EWRAM_BUFFER);
        const u8* colours = EWRAM_BUFFER;
        u32 n = paletteSize < PALETTE_SIZE ? paletteSize / 2 : PALETTE_SIZE / 2;
        for (u32 i = 0; i < n; i++) BG_PALETTE[i] = (u16)(colours[2 * i] | colours[2 * i + 1] << 8);
    }

    if (lz77_size(font, fontLength, FONT_SIZE)) lz77_vram(font, FONT_VRAM);

    u32 n = fontPaletteLength < 32 ? fontPaletteLength / 2 : 16;
    for (u32 i = 0; i < n; i++) OBJ_PALETTE[i] = (u16)(fontPalette[2 * i] | fontPalette[2 * i + 1] << 8);
    return cursor;
}

/* Finds the headers of the first MAX_GAMES games, stepping by 64 + romSize. */
static void find_games(const u8* cursor) {
    g_count = 0;
    g_listed = 0;
    if (!cursor || (u32)cursor + 4 > ROM_LIMIT) return;
    g_count = read32(cursor);
    cursor += 4;
    while (g_listed < g_count && g_listed < MAX_GAMES) {
        u32 at = (u32)cursor;
        if (at + sizeof(GameHeader) > ROM_LIMIT) break;
        const GameHeader* game = (const GameHeader*)cursor;
        g_games[g_listed++] = game;
        if (game->romSize > ROM_LIMIT - at - sizeof(GameHeader)) break;
        cursor += sizeof(GameHeader) + game->romSize;
    }
    if (g_listed < g_count && g_listed < MAX_GAMES) g_count = g_listed; /* cut short: show what is there */
}

/* ---- text ---- */

typedef struct {
    char text[48];
    int length;
} Line;

static void line_char(Line* line, char c) {
    if (line->length < (int)sizeof(line->text)) line->text[line->length++] = c;
}

static void line_str(Line* line, const char* s) {
    while (*s) line_char(line, *s++);
}

static void line_dec(Line* line, u32 value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value);
    while (n) line_char(line, digits[--n]);
}

static void line_signed(Line* line, s32 value) {
    if (value < 0) {
        line_char(line, '-');
        line_dec(line, 0u - (u32)value);
    } else {
        line_dec(line, (u32)value);
    }
}

static void line_hex(Line* line, u32 value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        line_char(line, "0123456789ABCDEF"[(value >> shift) & 15]);
}

static void line_yes_no(Line* line, u32 on) { line_str(line, on ? "YES" : "NO"); }

/* A game's title up to its terminator, at most the 32 bytes of the field. */
static void line_title(Line* line, const GameHeader* game) {
    for (int i = 0; i < 32 && game->title[i]; i++) line_char(line, game->title[i]);
}

static void sprites_clear(void) {
    for (int i = 0; i < SPRITES; i++) {
        g_oam[4 * i] = 1 << 9; /* not displayed */
        g_oam[4 * i + 1] = 0;
        g_oam[4 * i + 2] = 0;
    }
    g_sprites = 0;
}

static void sprites_show(void) {
    for (int i = 0; i < SPRITES * 4; i++)
        if ((i & 3) != 3) OAM[i] = g_oam[i]; /* the fourth half-word belongs to the affine data */
}

static void glyph(int x, int y, u8 c) {
    if (c <= FONT_FIRST || c > FONT_LAST || g_sprites >= SPRITES) return;
    if (x <= -CELL || x >= SCREEN_W || y <= -CELL || y >= SCREEN_H) return;
    u16* sprite = &g_oam[4 * g_sprites++];
    sprite[0] = (u16)(y & 0xFF);                   /* square, 16 colours */
    sprite[1] = (u16)((x & 0x1FF) | (1 << 14));     /* 16 x 16 */
    sprite[2] = (u16)(FONT_TILE_BASE + 4 * (c - FONT_FIRST));
}

/* How many characters a line longer than `columns` has moved on after `time` frames: a pause,
   one character every MARQUEE_STEP frames up to its end, a pause, and again from the start.
   Whole characters keep the glyphs within the text area. */
static int marquee(int length, int columns, u32 time) {
    if (length <= columns) return 0;
    u32 steps = (u32)(length - columns);
    u32 phase = time % (MARQUEE_PAUSE + steps * MARQUEE_STEP + MARQUEE_PAUSE);
    if (phase < MARQUEE_PAUSE) return 0;
    u32 moved = (phase - MARQUEE_PAUSE) / MARQUEE_STEP + 1;
    return (int)(moved < steps ? moved : steps);
}

/* Draws `columns` characters of a line from (x, y); a longer line scrolls when `scrolls` is set
   and is cut otherwise. */
static void draw_line(int x, int y, const Line* line, int columns, int scrolls, u32 time) {
    int first = scrolls ? marquee(line->length, columns, time) : 0;
    for (int i = 0; i < columns && first + i < line->length; i++)
        glyph(x + i * CELL, y, (u8)line->text[first + i]);
}

static void draw_centred(int y, const char* text) {
    Line line = {{0}, 0};
    line_str(&line, text);
    int x = (SCREEN_W - line.length * CELL) / 2;
    for (int i = 0; i < line.length; i++) glyph(x + i * CELL, y, (u8)line.text[i]);
}

/* ---- screens ---- */

static void draw_menu(u32 selected, u32 top, u32 time) {
    for (u32 row = 0; row < MENU_ROWS && top + row < g_listed; row++) {
        Line line = {{0}, 0};
        line_title(&line, g_games[top + row]);
        draw_line(MENU_LEFT, MENU_TOP + (int)row * CELL, &line, MENU_COLUMNS, top + row == selected, time);
    }
}

static void draw_game(const GameHeader* game, u32 time) {
    Line lines[10];
    for (int i = 0; i < 10; i++) lines[i].length = 0;
    line_title(&lines[0], game);
    line_str(&lines[1], "SIZE ");
    line_dec(&lines[1], game->romSize);
    line_str(&lines[2], "CRC ");
    line_hex(&lines[2], game->crc, 8);
    line_str(&lines[3], "MODE 21 ");
    line_yes_no(&lines[3], game->flags & FLAG_MODE21);
    line_str(&lines[4], "SRAM ");
    line_yes_no(&lines[4], game->flags & FLAG_SRAM);
    line_str(&lines[4], " PAL ");
    line_yes_no(&lines[4], game->flags & FLAG_PAL);
    line_str(&lines[5], "SCROLL ");
    line_hex(&lines[5], game->scrollAddress, 8);
    line_str(&lines[6], "MINUS ");
    line_hex(&lines[6], game->scrollAddress2, 8);
    line_str(&lines[7], "SCALE ");
    line_signed(&lines[7], game->scrollScale);
    line_str(&lines[7], " OFS ");
    line_signed(&lines[7], game->scrollOffset);
    line_str(&lines[8], "DIFF ");
    line_yes_no(&lines[8], game->flags & FLAG_DIFFERENCE);
    line_str(&lines[8], game->flags & FLAG_16BIT ? " 16BIT" : " 8BIT");
    line_str(&lines[9], "NO SNES EMULATOR BUILT IN");
    /* The title and the notice get their sprites first. */
    static const u8 order[10] = {0, 9, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 10; i++) draw_line(0, order[i] * CELL, &lines[order[i]], COLUMNS, 1, time);
}

/* Colour index 0 of the picture is transparent and shows the backdrop, palette colour 0: both
   are blended. */
#define BLEND_PICTURE ((1 << 2) | (1 << 5))
#define DISPLAY (DISPCNT_MODE4 | DISPCNT_OBJ_1D | DISPCNT_BG2 | DISPCNT_OBJ)

/* The menu brightens the picture behind the selected row; the game screen darkens all of it so
   that its full-screen text stays readable. The text itself is never blended. */
static void set_effects(enum Screen screen, u32 row) {
    if (screen == SCREEN_MENU) {
        u32 y = MENU_TOP + row * CELL;
        REG_WIN0H = (u16)(MENU_LEFT << 8 | (MENU_LEFT + MENU_COLUMNS * CELL));
        REG_WIN0V = (u16)(y << 8 | (y + CELL));
        REG_WININ = (1 << 2) | (1 << 4) | (1 << 5); /* BG2, sprites, blending */
        REG_WINOUT = (1 << 2) | (1 << 4);
        REG_BLDCNT = BLEND_PICTURE | (2 << 6); /* brighten */
        REG_BLDY = 6;
        REG_DISPCNT = DISPLAY | DISPCNT_WIN0;
    } else if (screen == SCREEN_GAME) {
        REG_BLDCNT = BLEND_PICTURE | (3 << 6); /* darken everywhere */
        REG_BLDY = 12;
        REG_DISPCNT = DISPLAY;
    } else {
        REG_BLDCNT = 0;
        REG_DISPCNT = DISPLAY;
    }
}

int main(void) {
    REG_DISPCNT = DISPCNT_FORCED_BLANK;
    find_games(load_graphics());

    IRQ_VECTOR = irq_handler;
    REG_DISPSTAT = 1 << 3; /* V-blank interrupt */
    REG_IE = 1;
    REG_IME = 1;

    enum Screen screen = g_count == 0 ? SCREEN_EMPTY : g_count == 1 ? SCREEN_GAME : SCREEN_MENU;
    enum Screen shown = screen; /* the screen the sprites were last drawn for */
    u32 selected = 0, top = 0, time = 0, held = 0, holdTime = 0;
    sprites_clear();
    sprites_show();

    for (;;) {
        vblank_wait();
        sprites_show();
        set_effects(shown, selected - top);

        u32 keys = ~REG_KEYINPUT & 0x3FF;
        u32 pressed = keys & ~held;
        held = keys;
        time++;

        if (screen == SCREEN_MENU) {
            u32 last = g_listed - 1, before = selected;
            if (pressed & (KEY_UP | KEY_DOWN)) holdTime = 0;
            else if (held & (KEY_UP | KEY_DOWN)) holdTime++;
            int repeat = holdTime >= REPEAT_DELAY && (holdTime - REPEAT_DELAY) % REPEAT_EVERY == 0;
            if (pressed & KEY_DOWN) selected = selected == last ? 0 : selected + 1;
            else if (pressed & KEY_UP) selected = selected == 0 ? last : selected - 1;
            else if (repeat && (held & KEY_DOWN) && selected < last) selected++;
            else if (repeat && (held & KEY_UP) && selected > 0) selected--;
            else if (pressed & (KEY_RIGHT | KEY_R)) selected = selected + MENU_ROWS < last ? selected + MENU_ROWS : last;
            else if (pressed & (KEY_LEFT | KEY_L)) selected = selected > MENU_ROWS ? selected - MENU_ROWS : 0;
            if (selected != before) time = 0;
            if (selected < top) top = selected;
            if (selected >= top + MENU_ROWS) top = selected - (MENU_ROWS - 1);
            if (pressed & (KEY_A | KEY_START)) {
                screen = SCREEN_GAME;
                time = 0;
            }
        } else if (screen == SCREEN_GAME) {
            if ((pressed & KEY_B) && g_listed > 1) {
                screen = SCREEN_MENU;
                time = 0;
            }
        }

        sprites_clear();
        shown = screen;
        if (screen == SCREEN_MENU) draw_menu(selected, top, time);
        else if (screen == SCREEN_GAME) draw_game(g_games[selected], time);
        else {
            draw_centred(84, "NO GAMES");
            draw_centred(100, "IN THIS IMAGE");
        }
    }
}
