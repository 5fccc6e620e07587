// The picture's conversions on known answers: SNES tiles into GBA tiles, mode 7's interleaved
// memory, sprites into GBA sprites, and the window the GBA shows.

extern "C" {
#include "video/sprites.h"
#include "video/tiles.h"
#include "video/view.h"
}

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A planar tile from rows of 8 pixels (the leftmost first) of `bpp` bits.
std::vector<uint8_t> planar(const std::array<std::array<int, 8>, 8>& rows, int bpp) {
    // Planes come in pairs of 16 bytes, the two bytes of a row side by side, with the leftmost
    // pixel in bit 7. Plane 3 of row 2 is thus byte 16 + 4 + 1 = 21.
    std::vector<uint8_t> out(static_cast<size_t>(bpp) * 8, 0);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            for (int p = 0; p < bpp; p++)
                if (rows[y][x] >> p & 1)
                    out[(p / 2) * 16 + y * 2 + (p & 1)] |= static_cast<uint8_t>(0x80 >> x);
    return out;
}

// Pixel (x, y) of a GBA tile of 4 or 8 bits.
int gbaPixel(const uint32_t* tile, int bpp, int x, int y) {
    // The GBA packs pixels with the leftmost in the lowest bits: a row is one word at 4 bits and
    // two words at 8. At 8 bits, pixel (5, 3) is word 7, shifted by 8.
    if (bpp == 4) return tile[y] >> (4 * x) & 15;
    return tile[2 * y + x / 4] >> (8 * (x & 3)) & 255;
}

// The unequal factors for x and y make a transposed tile differ: (1, 0) starts from 3 and (0, 1)
// from 5. The modulo keeps each value within the depth under test.
std::array<std::array<int, 8>, 8> pattern(int colours) {
    std::array<std::array<int, 8>, 8> rows{};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            rows[y][x] = (x * 3 + y * 5 + x * y) % colours;
    return rows;
}

TEST(Tiles, EachDepthKeepsEveryPixel) {
    struct Case {
        int bpp, colours;
    };
    for (Case c : {Case{4, 16}, Case{8, 256}}) {
        auto rows = pattern(c.colours);
        std::vector<uint8_t> snes = planar(rows, c.bpp);
        // Sixteen words hold an 8-bit tile; a 4-bit one fills only the first eight.
        uint32_t gba[16] = {};
        uint32_t any = c.bpp == 4 ? tile_4bpp(snes.data(), gba) : tile_8bpp(snes.data(), gba);
        EXPECT_NE(any, 0u);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(gbaPixel(gba, c.bpp, x, y), rows[y][x]) << c.bpp << "bpp at " << x << "," << y;
    }
}

// A GBA palette of 16 has room for four SNES palettes of 4, so the variant adds 4 per step: pixel
// 3 in variant 2 becomes 11. Pixel 0 has to stay 0 in each variant, because the GBA draws only
// that value as transparent.
TEST(Tiles, TwoBitTilesTakeTheirVariantsQuarterAndKeepTransparency) {
    auto rows = pattern(4);
    std::vector<uint8_t> snes = planar(rows, 2);
    for (unsigned variant = 0; variant < 4; variant++) {
        uint32_t gba[8] = {};
        tile_2bpp(snes.data(), gba, variant);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(gbaPixel(gba, 4, x, y), rows[y][x] ? rows[y][x] + 4 * static_cast<int>(variant) : 0)
                    << "variant " << variant << " at " << x << "," << y;
    }
    // Left uninitialised on purpose of the check below, which looks at the returned value and not
    // at the pixels.
    uint32_t blank[8];
    std::vector<uint8_t> zero(16, 0);
    EXPECT_EQ(tile_2bpp(zero.data(), blank, 3), 0u) << "a blank tile says so";
}

TEST(Tiles, HiResPairsShowTheirOddColumnsOrFlippedTheirEvenOnes) {
    // Left tile's pixel at column x is x + 1, the right one's x + 9 (4bpp, modulo 16).
    std::array<std::array<int, 8>, 8> left{}, right{};
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            left[y][x] = x + 1, right[y][x] = (x + 9) & 15;
    std::vector<uint8_t> l = planar(left, 4), r = planar(right, 4);
    uint32_t odd[8], even[8];
    tile_hires(l.data(), r.data(), 4, 0, false, odd);
    tile_hires(l.data(), r.data(), 4, 0, true, even);
    // The pair is 16 columns wide with values 1 to 16, and 16 wraps to 0 in four bits, hence the
    // last odd value. Mirroring sends column x to 15 - x, so the odd columns of a flipped pair
    // come from even source columns. They are expected in source order, so the conversion itself
    // does not mirror them.
    const int kOdd[8] = {2, 4, 6, 8, 10, 12, 14, 0}, kEven[8] = {1, 3, 5, 7, 9, 11, 13, 15};
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(gbaPixel(odd, 4, x, 3), kOdd[x]) << x;
        EXPECT_EQ(gbaPixel(even, 4, x, 3), kEven[x]) << x;
    }
}

TEST(Mode7, InterleavedMemorySplitsIntoMapAndTiles) {
    std::vector<uint8_t> vram(0x10000);
    for (size_t i = 0; i < vram.size(); i++)
        vram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    // The filler shows any half-word written outside the range.
    std::vector<uint16_t> map(0x2000, 0xEEEE), tiles(0x2000, 0xEEEE);
    // The start 16 and count 8 are in VRAM words. Each word has a map byte below and a tile byte
    // above, so eight words give eight bytes of each kind: half-words 8 to 11 of either output.
    mode7_map(vram.data(), 16, 8, map.data());
    mode7_tiles(vram.data(), 16, 8, tiles.data());
    for (unsigned w = 16; w < 24; w += 2) {
        EXPECT_EQ(map[w / 2], vram[2 * w] | vram[2 * w + 2] << 8) << w;
        EXPECT_EQ(tiles[w / 2], vram[2 * w + 1] | vram[2 * w + 3] << 8) << w;
    }
    EXPECT_EQ(map[7], 0xEEEE) << "nothing before the words asked for";
    EXPECT_EQ(map[12], 0xEEEE) << "nor after";
}

// The top three bits of the OBSEL value choose the pair, hence the shift by 5. Pairs 6 and 7 have
// a small size that is taller than wide, so width and height are checked apart.
TEST(Sprites, EverySizePairOfObsel) {
    const int kSizes[8][4] = {{8, 8, 16, 16},   {8, 8, 32, 32},   {8, 8, 64, 64},   {16, 16, 32, 32},
                              {16, 16, 64, 64}, {32, 32, 64, 64}, {16, 32, 32, 64}, {16, 32, 32, 32}};
    for (unsigned pair = 0; pair < 8; pair++) {
        SpriteSize small = sprite_size(static_cast<uint8_t>(pair << 5), false),
                   large = sprite_size(static_cast<uint8_t>(pair << 5), true);
        EXPECT_EQ(small.width, kSizes[pair][0]) << pair;
        EXPECT_EQ(small.height, kSizes[pair][1]) << pair;
        EXPECT_EQ(large.width, kSizes[pair][2]) << pair;
        EXPECT_EQ(large.height, kSizes[pair][3]) << pair;
    }
}

// The GBA sheet is 32 tiles wide and a SNES table 16, so a tile's row counts 32 and the second
// table starts at 16 * 32 = 512. The free right half repeats the columns: a SNES sprite that runs
// past column 15 continues at column 0 of the same row, and the copy lets a GBA sprite simply read
// on.
TEST(Sprites, NameTablesLieInGbaRowsWithTheirColumnsTwice) {
    EXPECT_EQ(sprite_gba_tile(0x000), 0u);
    EXPECT_EQ(sprite_gba_tile(0x01F), 32u + 15u) << "row 1, column 15";
    EXPECT_EQ(sprite_gba_tile(0x123), 512u + 2u * 32u + 3u) << "the second table from row 16";
    // Base 3 ($6000 words), gap 2: the second table 3 x 8 KiB behind the first, wrapping at 64 KiB.
    EXPECT_EQ(sprite_tile_address(0x13, 0x005), 0xC000u + 5u * 32u);
    // $C000 + $6000 + $A0 = $120A0, which wraps to $20A0.
    EXPECT_EQ(sprite_tile_address(0x13, 0x105), (0xC000u + 0x6000u + 5u * 32u) & 0xFFFF);

    std::vector<uint8_t> vram(0x10000, 0);
    auto rows = pattern(16);
    std::vector<uint8_t> tile = planar(rows, 4);
    // Base 3 with gap 0 puts the second table $2000 bytes after $C000, so tile $10F starts at
    // $E1E0.
    std::memcpy(&vram[sprite_tile_address(0x03, 0x10F)], tile.data(), 32);
    std::vector<uint32_t> gba(8 * 1024, 0);
    // With null for the dirty bits, the tile is converted without having been marked as changed.
    sprite_tiles_convert(vram.data(), 0x03, nullptr, gba.data());
    unsigned at = sprite_gba_tile(0x10F);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(gbaPixel(&gba[8 * at], 4, x, y), rows[y][x]);
            EXPECT_EQ(gbaPixel(&gba[8 * (at + 16)], 4, x, y), rows[y][x]) << "and 16 columns on";
        }
}

TEST(Sprites, OnlyChangedTilesAreConverted) {
    std::vector<uint8_t> vram(0x10000, 0xFF);
    std::vector<uint32_t> gba(8 * 1024, 0);
    // 128 words of 32 bits give one bit for each 16 bytes of the 64 KiB. A tile spans two such
    // blocks, and only the first is marked below, so one changed block must be enough.
    uint32_t dirty[128] = {};
    // Tile 0x22 of the first table (base 0): bytes 0x440-0x45F, blocks 0x44 and 0x45.
    dirty[0x44 >> 5] |= 1u << (0x44 & 31);
    sprite_tiles_convert(vram.data(), 0x00, dirty, gba.data());
    EXPECT_EQ(gba[8 * sprite_gba_tile(0x22)], 0xFFFFFFFFu);
    EXPECT_EQ(gba[8 * sprite_gba_tile(0x23)], 0u) << "a tile whose blocks did not change";
    EXPECT_EQ(gba[8 * sprite_gba_tile(0x122)], 0u);
}

// One SNES sprite in OAM.
void setSprite(std::vector<uint8_t>& oam, unsigned n, int x, int y, unsigned tile, unsigned attr,
               bool large) {
    oam[4 * n] = static_cast<uint8_t>(x);
    oam[4 * n + 1] = static_cast<uint8_t>(y);
    oam[4 * n + 2] = static_cast<uint8_t>(tile);
    oam[4 * n + 3] = static_cast<uint8_t>(attr);
    // The high table has two bits per sprite, four sprites to a byte: X bit 8, then the size.
    // Sprite 5 uses bits 2-3 of byte 513. Both bits are cleared first, so a sprite can be set
    // again over an earlier one, and x = -4 is stored as $FC with bit 8 set.
    unsigned shift = 2 * (n & 3);
    oam[512 + n / 4] = static_cast<uint8_t>((oam[512 + n / 4] & ~(3u << shift)) |
                                            (((x >> 8) & 1) | (large ? 2u : 0u)) << shift);
}

TEST(Sprites, OamBecomesGbaSpritesInOrder) {
    std::vector<uint8_t> oam(544, 0);
    for (unsigned n = 0; n < 128; n++)
        setSprite(oam, n, 0, 224, 0, 0, false);           // below the window
    setSprite(oam, 5, 100, 60, 0x21, 0x30 | 0x0B, false); // priority 3, palette 5, second table
    setSprite(oam, 9, -4, 40, 0x40, 0x40, true);          // X bit 8, h-flipped, large
    setSprite(oam, 12, 30, 50, 0x00, 0x80 | 0x10, true);  // v-flipped 32 x 64 (pair 6): two squares
    SpriteView view{8, 32, false, {3, 2, 1, 0}, false};
    std::vector<uint16_t> gba(512, 0x7777);
    sprites_convert(oam.data(), 6 << 5, 0, &view, gba.data());
    // Sprite 5: small 16 x 32 (tall), at (92, 28).
    EXPECT_EQ(gba[0], (28 & 0xFF) | 2u << 14);
    EXPECT_EQ(gba[1], 92u | 2u << 14);
    // Tile $121 is row 2, column 1 of the second table; SNES priority 3 becomes 0, and the palette
    // stays 5.
    EXPECT_EQ(gba[2], (512u + 2 * 32 + 1) | 0u << 10 | 5u << 12);
    // Sprite 9: large 32 x 64 at x = -12, y = 8, flipped.
    EXPECT_EQ(gba[4], 8u | 2u << 14);
    // The position -4 - 8 = -12 is kept in nine bits; bit 12 is the horizontal flip, and size 3 of
    // the tall shape is 32 x 64.
    EXPECT_EQ(gba[5], ((-12) & 0x1FF) | 1u << 12 | 3u << 14);
    EXPECT_EQ(gba[6], (4u * 32) | 3u << 10);
    // Sprite 12: two 32 x 32 squares, each flipped, the lower one's tiles four rows on.
    EXPECT_EQ(gba[8], 18u | 0u << 14);
    EXPECT_EQ(gba[9], 22u | 1u << 13 | 2u << 14);
    EXPECT_EQ(gba[12], 50u | 0u << 14);
    EXPECT_EQ(gba[14], (4u * 32) | 2u << 10);
    // Each GBA entry takes four half-words, and sprite 12 used two entries, so this is the fifth;
    // bit 9 switches it off.
    EXPECT_EQ(gba[16], 1u << 9) << "the rest hidden";
    EXPECT_EQ(gba[3], 0x7777) << "the affine half-words untouched";

    // With the first sprite rotated to 9, sprite 9 comes first.
    sprites_convert(oam.data(), 6 << 5, 9, &view, gba.data());
    EXPECT_EQ(gba[0], 8u | 2u << 14);
}

TEST(Sprites, SqueezedPositionsScale) {
    std::vector<uint8_t> oam(544, 0);
    for (unsigned n = 0; n < 128; n++)
        setSprite(oam, n, 0, 224, 0, 0, false);
    setSprite(oam, 0, 50, 112, 0, 0, false);
    setSprite(oam, 1, 50, 250, 0, 0, false); // wraps in from the top: line -6
    SpriteView view{8, 0, true, {3, 2, 1, 0}, false};
    std::vector<uint16_t> gba(512, 0);
    sprites_convert(oam.data(), 0, 0, &view, gba.data());
    // Scaling is by 160 / 224: 112 * 160 / 224 = 80.
    EXPECT_EQ(gba[0] & 0xFF, 80u) << "line 112 of 224 at 80 of 160";
    EXPECT_EQ(gba[4] & 0xFF, static_cast<unsigned>(-4 & 0xFF));
}

// The window is 160 of 224 lines, so its top can lie from 0 to 64, with 32 as the centre. Taking
// off the scaled 112, half the picture height, leaves the window centred when the value is 112.
// Both quotients round down: -12.75 counts as -13, where cutting off the fraction would give a top
// of 33 instead of 32.
TEST(View, TheTopLineFollowsTheAutoscrollFormula) {
    std::vector<uint8_t> wram(0x20000, 0);
    wram[0x0100] = 150;
    wram[0x0200] = 0x34, wram[0x0201] = 0xFF;   // -204
    wram[0x0202] = 0x10, wram[0x0203] = 0x00;   // 16
    wram[0x1FFFF] = 0x40, wram[0x00000] = 0x00; // a word across the end: 64
    struct Case {
        uint32_t flags, address, address2;
        int32_t scale, offset;
        int top;
    };
    // y = offset + 32 + floor(s v / 256) - floor(s 112 / 256), held to 0..64.
    const Case kCases[] = {
        {0, 0x100, 0, 0, 0, 32},                                 // no scale: 32 + offset
        {0, 0x100, 0, 0, -40, 0},                                // held at 0
        {0, 0x100, 0, 0, 40, 64},                                // and at 64
        {0, 0x7E0100, 0, 256, 0, 64},                            // the low 17 bits: 32 + 150 - 112
        {0, 0x100, 0, 64, 0, 41},                                // 32 + floor(37.5) - 28
        {FLAG_16BIT, 0x200, 0, 16, 20, 32},                      // 52 + floor(-12.75) - 7
        {FLAG_16BIT | FLAG_DIFFERENCE, 0x202, 0x200, 10, 0, 36}, // 32 + floor(2200 / 256) - 4
        {FLAG_16BIT, 0x1FFFF, 0, 256, 0, 0},                     // 32 + 64 - 112
        {FLAG_DIFFERENCE, 0x100, 0x202, 128, -30, 13},           // 2 + floor(134 / 2) - 56
    };
    for (const Case& c : kCases) {
        GameHeader game{};
        game.flags = c.flags;
        game.scrollAddress = c.address;
        game.scrollAddress2 = c.address2;
        game.scrollScale = c.scale;
        game.scrollOffset = c.offset;
        EXPECT_EQ(view_top(&game, wram.data()), c.top)
            << "flags " << c.flags << " address " << std::hex << c.address;
    }
}

TEST(View, ColumnsAndSqueezedLines) {
    // The GBA shows 240 of 256 columns, so 16 are left over: 8 on each side when centred, or all
    // 16 on one side.
    EXPECT_EQ(view_left(EXTRA_COLUMNS_CENTRE), 8);
    EXPECT_EQ(view_left(EXTRA_COLUMNS_LEFT), 0);
    EXPECT_EQ(view_left(EXTRA_COLUMNS_RIGHT), 16);
    EXPECT_EQ(view_left(EXTRA_COLUMNS_MASK), 8) << "the fourth value as the default";
    EXPECT_EQ(view_squeezed_line(0), 0);
    EXPECT_EQ(view_squeezed_line(159), 223);
    int dropped = 0;
    for (int g = 1; g < 160; g++) {
        int step = view_squeezed_line(g) - view_squeezed_line(g - 1);
        // A step of 0 would show a line twice, and a step of 3 would drop two neighbours together.
        EXPECT_TRUE(step == 1 || step == 2) << g;
        dropped += step - 1;
    }
    // The steps add up to 223 over 159 pairs, so 223 - 159 = 64 lines are dropped, just the
    // difference between 224 and 160.
    EXPECT_EQ(dropped, 64);
}

} // namespace
