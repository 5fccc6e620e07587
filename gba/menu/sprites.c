/*
 * Builds a screen's sprites as OAM entries in g_oam, then copies them to the hardware in one go.
 * sprites_begin empties the list, sprites_box and sprites_solid append to it, and sprites_end
 * hides the entries left over. Skipping sprites_end would leave sprites of an earlier screen
 * showing. Solid rectangles use the tiles that sprites_init fills, so it has to run first.
 */
#include "sprites.h"

#include "layout.h"
#include "platform/video.h"

static uint16_t g_oam[128 * 4];
static int g_sprites;

void sprites_init(void) {
    /* Each 4-bit pixel becomes colour 1. The largest solid sprite, 64 x 32, reads 32 tiles from
       tile 0 on. */
    fill_words(VIDEO_OBJ_TILES, 0x11111111u, SOLID_TILES * 8);
}

void sprites_begin(void) {
    g_sprites = 0;
}

static void sprite(int x, int y, int shape, int size, int tile, int bank, int translucent) {
    /* A sprite beyond the 128 OAM entries is dropped. */
    if (g_sprites >= 128) return;
    uint16_t* s = &g_oam[4 * g_sprites++];
    /* The masks wrap negative positions as the hardware expects: y = -8 becomes 248, just above
       the screen. */
    s[0] = (uint16_t)((y & 0xFF) | (translucent ? 1 << 10 : 0) | shape << 14);
    s[1] = (uint16_t)((x & 0x1FF) | size << 14);
    s[2] = (uint16_t)(tile | bank << 12);
}

void sprites_box(const TextBox* box) {
    for (int y = 0; y < box->height; y += 32) {
        int rows = box->height - y < 32 ? box->height - y : 32;
        for (int x = 0; x < box->width; x += 32) {
            /* A sprite's tiles are consecutive. In a box 64 x 48, the sprite at x = 32, y = 32
               starts at 1 * 2 * 16 + 1 * 2 * 4 = 40; box_word in text.c must agree. */
            int tile = box->tile + (y / 32) * (box->width / 32) * 16 + (x / 32) * (rows / 8) * 4;
            /* 32 x 32 square; 32 x 16 and 32 x 8 wide */
            if (rows == 32)
                sprite(box->x + x, box->y + y, 0, 2, tile, box->bank, 0);
            else
                sprite(box->x + x, box->y + y, 1, rows == 16 ? 2 : 1, tile, box->bank, 0);
        }
    }
}

void sprites_solid(int x, int y, int width, int height, int bank, int translucent) {
    static const uint8_t wide[4] = {64, 32, 16, 8};
    for (int top = 0; top < height;) {
        int rows = height - top >= 32 ? 32 : height - top >= 16 ? 16 : 8;
        for (int left = 0; left < width;) {
            int w = 8;
            /* The widest sprite that still fits; 64 pixels only at 32 high, as no 64 x 16 or 64 x
               8 sprite exists. */
            for (int i = 0; i < 4; i++)
                if (wide[i] <= width - left && !(rows != 32 && wide[i] == 64)) {
                    w = wide[i];
                    break;
                }
            int shape, size;
            if (w == rows)
                shape = 0, size = w == 8 ? 0 : w == 16 ? 1 : w == 32 ? 2 : 3;
            else if (w > rows)
                shape = 1, size = w == 16 ? 0 : w == 64 ? 3 : rows == 8 ? 1 : 2;
            else
                shape = 2, size = rows == 16 ? 0 : w == 8 ? 1 : 2; /* 8 x 16, 8 x 32, 16 x 32 */
            sprite(x + left, y + top, shape, size, 0, bank, translucent);
            left += w;
        }
        top += rows;
    }
}

void sprites_end(void) {
    for (int i = g_sprites; i < 128; i++) {
        g_oam[4 * i] = 1 << 9; /* not displayed */
        g_oam[4 * i + 1] = 0;
        g_oam[4 * i + 2] = 0;
    }
}

void sprites_present(void) {
    for (int i = 0; i < 128 * 4; i++)
        if ((i & 3) != 3) VIDEO_OAM[i] = g_oam[i]; /* the fourth half-word belongs to the affine data */
}
