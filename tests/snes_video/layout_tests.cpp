// How the picture is laid out on the GBA, on known answers: which background shows which layer at
// which priority, the screen registers, the per-line scroll, mode 7's line starts, the tile cache
// and the maps.

extern "C" {
#include "video/effects.h"
#include "video/layers.h"
#include "video/lines.h"
#include "video/maps.h"
#include "video/mode7.h"
#include "video/tile_cache.h"
}

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A plan as "layer[copy]@priority" per background, then the sprites' priorities. Appended piece by
// piece: a literal added to a temporary string trips GCC 12's -Wrestrict.
std::string describe(const LayerPlan& p) {
    std::string s;
    for (int i = 0; i < 4; i++) {
        if (p.layer[i] == LAYER_NONE) {
            s += "- ";
            continue;
        }
        // Layers count from 0 in the plan and from 1 in the text, so layer 0 reads BG1. An H marks
        // the copy, the background that holds just the layer's H tiles.
        s += "BG";
        s += std::to_string(p.layer[i] + 1);
        s += p.copy[i] ? "H@" : "@";
        s += std::to_string(p.priority[i]);
        s += ' ';
    }
    s += "obj";
    for (int q = 0; q < 4; q++) {
        s += ' ';
        s += std::to_string(p.objPriority[q]);
    }
    return s;
}

TEST(Layers, EachModesStackOnTheGbasPriorities) {
    struct Case {
        const char* what;
        LayerInput in;
        const char* plan;
    };
    // Each pair is a layer's L tiles, then its H tiles. With tiles of both sorts, mixed is the one
    // that gains from a second background; blank stands for a layer with nothing to draw.
    const LayerCounts low{100, 0}, high{0, 100}, mixed{60, 40}, blank{0, 0};
    // The input is the mode, whether BG3 is in front, the main screen's layer bits and the four
    // layers' counts. With 0x05 BG2 is off, so its background is free for BG3's H tiles.
    const Case kCases[] = {
        {"mode 1, BG1 mixed: split over the spare background",
         {1, false, 0x07, {mixed, low, high, blank}},
         "BG1H@0 BG1@1 BG2@1 BG3@2 obj 3 2 1 0"},
        {"mode 1 with BG3 in front: BG3's H tiles above every sprite",
         {1, true, 0x07, {low, low, mixed, blank}},
         "BG3H@0 BG1@1 BG2@1 BG3@2 obj 2 2 1 1"},
        {"mode 0: four layers, each whole where most of its tiles are (sprites with nothing between share)",
         {0, false, 0x0F, {high, low, mixed, low}},
         "BG1@0 BG2@1 BG3@2 BG4@2 obj 2 2 1 0"},
        {"a layer not shown takes no background",
         {1, false, 0x05, {low, high, mixed, blank}},
         "BG1@0 BG3H@1 BG3@2 - obj 2 1 0 0"},
        {"mode 7 on the affine background 2",
         {7, false, 0x11, {blank, blank, blank, blank}},
         "- - BG1@0 - obj 1 0 0 0"},
        {"modes 2-5: both layers split",
         {3, false, 0x03, {mixed, mixed, blank, blank}},
         "BG1H@0 BG2H@1 BG1@2 BG2@3 obj 3 2 1 0"},
    };
    for (const Case& c : kCases) {
        LayerPlan plan;
        layers_plan(&c.in, &plan);
        // Comparing the plan as one string makes a failure print the whole layout, not a single
        // field.
        EXPECT_EQ(describe(plan), c.plan) << c.what;
    }
}

// BG1 has 10 tiles on its rarer side and BG2 has 50, so leaving BG2 whole would misplace more
// tiles. With three layers shown there is one spare background, and BG2 takes it.
TEST(Layers, TheMostMixedLayerGetsTheSpareBackground) {
    LayerInput in{1, false, 0x07, {{90, 10}, {50, 50}, {100, 0}, {0, 0}}};
    LayerPlan plan;
    layers_plan(&in, &plan);
    // The mask has a bit per SNES layer, not per GBA background: bit 1 is BG2.
    EXPECT_EQ(plan.split, 1u << 1);
    EXPECT_EQ(describe(plan), "BG2H@0 BG1@1 BG2@1 BG3@2 obj 2 2 1 0")
        << "BG1 whole where most of its tiles are, BG2's H tiles above both";
}

// Registers with nothing switched on but full brightness, BG1, BG2 and the sprites. Each test then
// sets just the registers it is about, and any effect computed comes from those.
SnesPpu ppu() {
    SnesPpu p{};
    p.inidisp = 0x0F;
    p.tm = 0x13;
    return p;
}

// BG1 to BG3 get one L tile each and no H tile, so no layer is split and the effect tests can
// count on fixed background numbers. Reads bgmode and tm, so set both before calling it.
LayerPlan planOf(const SnesPpu& p) {
    LayerInput in{static_cast<uint8_t>(p.bgmode & 7), false, p.tm, {{1, 0}, {1, 0}, {1, 0}, {0, 0}}};
    LayerPlan plan;
    layers_plan(&in, &plan);
    return plan;
}

TEST(Effects, BrightnessAndForcedBlankDarken) {
    SnesPpu p = ppu();
    Effects e;
    for (unsigned b = 0; b < 16; b++) {
        p.inidisp = static_cast<uint8_t>(b);
        LayerPlan plan = planOf(p);
        effects_compute(&p, &plan, 8, &e);
        // BLDY darkens by sixteenths: brightness 14 gives 1 and brightness 1 gives 14. Brightness
        // 0 breaks the row with 16, since 15 would leave a sixteenth of each colour and not black.
        EXPECT_EQ(e.bldy, b == 15 ? 0u : b ? 15 - b : 16u) << b;
        // 0x3F takes the four backgrounds, the sprites and the backdrop as targets; 3 in bits 6
        // and 7 chooses darkening.
        EXPECT_EQ(e.bldcnt, b == 15 ? 0u : 0x3Fu | 3u << 6) << b;
    }
    // Forced blank is bit 7, and the brightness below it stays at 15, so the black expected here
    // can come from that bit alone.
    p.inidisp = 0x8F;
    LayerPlan plan = planOf(p);
    effects_compute(&p, &plan, 8, &e);
    EXPECT_TRUE(e.blank);
    EXPECT_EQ(e.bldcnt, 1u << 5 | 3u << 6) << "the backdrop darkened to black";
    EXPECT_EQ(e.bldy, 16u);
}

TEST(Effects, WindowsOnTheGbasRegions) {
    struct Case {
        const char* what;
        // wh holds window 1's left and right column, then window 2's, both ends inside the window.
        // In w12sel the low half is for BG1 and the high half for BG2.
        uint8_t wh[4], w12sel, wobjsel, tmw;
        // WIN0H and WIN1H hold the left column in the high byte and the column after the last in
        // the low byte, counted from SNES column 8: 20 to 99 becomes 12 and 92. WININ's low byte
        // is for WIN0, its high byte for WIN1. Where the two overlap the GBA obeys WIN0, so an
        // inner window has to go there or the outer one would cover it.
        uint16_t win0h, win1h, winin, winout;
    };
    // Mode 1 with BG1 and BG2 on backgrounds 0 and 1 (and the sprites); 0x20: colour effects.
    const Case kCases[] = {
        {"BG1 hidden in window 1", {20, 99, 0, 0}, 0x02, 0, 0x01, 12 << 8 | 92, 0, 0x3332, 0x33},
        {"BG2 hidden outside window 2 (inverted), columns past the right edge cut",
         {0, 0, 100, 250},
         0xC0,
         0,
         0x02,
         0,
         92 << 8 | 240,
         0x3331,
         0x31},
        {"window 2 inside window 1: WIN0 window 2",
         {10, 200, 50, 60},
         0x82,
         0,
         0x03,
         42 << 8 | 53,
         2 << 8 | 193,
         0x30 | 0x3200,
         0x33},
        {"an empty window", {200, 100, 0, 0}, 0x02, 0, 0x01, 0, 0, 0x3332, 0x33},
        {"sprites hidden in either window",
         {10, 40, 80, 120},
         0,
         0x0A,
         0x10,
         2 << 8 | 33,
         72 << 8 | 113,
         0x2323,
         0x33},
    };
    for (const Case& c : kCases) {
        SnesPpu p = ppu();
        std::memcpy(p.wh, c.wh, 4);
        p.w12sel = c.w12sel;
        p.wobjsel = c.wobjsel;
        p.tmw = c.tmw;
        p.bgmode = 1;
        p.tm = 0x13;
        // The plan comes after bgmode and tm, and the effects after the plan, because the masks
        // name GBA backgrounds and not SNES layers.
        LayerPlan plan = planOf(p);
        Effects e;
        effects_compute(&p, &plan, 8, &e);
        EXPECT_EQ(e.win0h, c.win0h) << c.what;
        EXPECT_EQ(e.win1h, c.win1h) << c.what;
        // Each window has six enable bits in its byte; the two above them are left out of the
        // comparison.
        EXPECT_EQ(e.winin & 0x3F3F, c.winin) << c.what;
        EXPECT_EQ(e.winout & 0x3F, c.winout) << c.what;
        EXPECT_NE(e.windows, 0u) << c.what;
    }
    SnesPpu p = ppu();
    LayerPlan plan = planOf(p);
    Effects e;
    effects_compute(&p, &plan, 8, &e);
    EXPECT_EQ(e.windows, 0u) << "no window used, none on";
}

TEST(Effects, ColourMathAsBlending) {
    struct Case {
        const char* what;
        // cgadsub picks the layers that take part, with 0x40 to halve; 0x02 in cgwsel adds the sub
        // screen's layers from ts instead of the fixed colour alone, and 0x30 prevents the math
        // everywhere.
        uint8_t cgwsel, cgadsub, ts, fixed;
        // BLDCNT has the first targets in bits 0 to 5, the effect in bits 6 and 7 and the second
        // targets from bit 8. The weights in BLDALPHA are sixteenths, so 16 and 16 is a plain sum
        // and 8 and 8 its half.
        uint16_t bldcnt, bldalpha, bldy;
    };
    // Mode 1, BG1-3 on the main screen: backgrounds 0-2.
    const Case kCases[] = {
        {"BG3 adds the sub screen", 0x02, 0x04, 0x03, 0, 1u << 2 | 1u << 6 | 0x03u << 8, 16 | 16 << 8, 0},
        {"halves", 0x02, 0x44, 0x03, 0, 1u << 2 | 1u << 6 | 0x03u << 8, 8 | 8 << 8, 0},
        {"with a fixed colour the backdrop blends too", 0x02, 0x04, 0x01, 5, 1u << 2 | 1u << 6 | 0x21u << 8,
         16 | 16 << 8, 0},
        {"the fixed colour added: brightened", 0x00, 0x01, 0, 31, 1u | 2u << 6, 0, 16},
        {"math prevented everywhere", 0x32, 0x04, 0x03, 0, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SnesPpu p = ppu();
        p.bgmode = 1;
        p.tm = 0x07;
        p.cgwsel = c.cgwsel;
        p.cgadsub = c.cgadsub;
        p.ts = c.ts;
        // The three channels are equal, so the fixed colour is a grey. At 31 it is white, and
        // adding white to any colour gives white, which is what brightening by 16 does too.
        p.fixedColour[0] = p.fixedColour[1] = p.fixedColour[2] = c.fixed;
        LayerPlan plan = planOf(p);
        Effects e;
        effects_compute(&p, &plan, 8, &e);
        EXPECT_EQ(e.bldcnt, c.bldcnt) << c.what;
        EXPECT_EQ(e.bldalpha, c.bldalpha) << c.what;
        EXPECT_EQ(e.bldy, c.bldy) << c.what;
    }
}

TEST(Mode7, LineStartsAsTheJudgeComputesThem) {
    // Values measured on the judge: the map pixel (X, Y) of screen pixel (x, y) is
    // (start + x PA, ...) >> 8 with the start of line y as below.
    SnesPpu p{};
    // The matrix is in 1/256 of a map pixel, so 250 is a step slightly below one pixel. The uneven
    // values and mixed signs bring out rounding and sign errors.
    p.m7a = 250, p.m7b = 33, p.m7c = -40, p.m7d = 260;
    p.m7x = 600, p.m7y = 300;
    p.m7Hofs = static_cast<uint16_t>(-200), p.m7Vofs = 100;
    struct Case {
        uint8_t sel;
        int line;
        int32_t x, y;
        int16_t pa, pc;
    };
    // h and v: hofs - cx and vofs - cy cut to 10 bits and a sign (-800 and -200 fit).
    auto start = [&](int y) {
        // -800 has bit 13 set, so the bits above the low ten are filled with ones and it stays
        // -800; -200 likewise.
        int32_t h = ((-200 - 600) & 0x2000) ? ((-200 - 600) | ~0x3FF) : ((-200 - 600) & 0x3FF);
        int32_t v = ((100 - 300) & 0x2000) ? ((100 - 300) | ~0x3FF) : ((100 - 300) & 0x3FF);
        // Each product loses its low six bits before the sum, not after: 33 * -200 = -6600 becomes
        // -6656. Masking the total instead would give other starts. The centre is scaled by 256 to
        // match.
        return std::pair{(250 * h & ~63) + (33 * v & ~63) + (33 * y & ~63) + 600 * 256,
                         (-40 * h & ~63) + (260 * v & ~63) + (260 * y & ~63) + 300 * 256};
    };
    for (int line : {0, 57, 223}) {
        Affine a;
        Mode7Registers m;
        mode7_registers(&p, &m);
        mode7_line(&m, line, 8, &a);
        auto [x0, y0] = start(line + 1);
        // The start is that of the window's first column, 8 steps of PA into the SNES line.
        EXPECT_EQ(a.x, x0 + 250 * 8) << line;
        EXPECT_EQ(a.y, y0 - 40 * 8) << line;
        EXPECT_EQ(a.pa, 250);
        EXPECT_EQ(a.pc, -40);
        p.m7sel = 3; // both flips
        // mode7_line sees m and not p, so the registers have to be taken again after m7sel
        // changes.
        mode7_registers(&p, &m);
        mode7_line(&m, line, 8, &a);
        auto [fx, fy] = start(255 - (line + 1));
        EXPECT_EQ(a.x, fx + 250 * (255 - 8)) << line;
        EXPECT_EQ(a.y, fy - 40 * (255 - 8)) << line;
        EXPECT_EQ(a.pa, -250);
        EXPECT_EQ(a.pb, -33);
        // p outlives the pass, so the flips are cleared for the next line's unflipped half.
        p.m7sel = 0;
    }
}

// A frame's scroll table: lines record the scroll in the GBA's form for the last frame's plan,
// and the frame's end makes the table for its own plan, which may show the layers on other
// backgrounds. Line 40 writes BG3's and BG1's scroll, line 100 BG2's; the rest hold the line above's.
TEST(Lines, TheScrollTableFollowsTheFramesPlan) {
    struct Case {
        const char* what;
        LayerPlan last, plan;
    };
    const LayerPlan inOrder = {{0, 1, 2, LAYER_NONE}, {}, {}, {}, 0, 3};
    const LayerPlan bg3First = {{2, 0, 1, LAYER_NONE}, {}, {}, {}, 0, 3};
    // BG1 is on backgrounds 0 and 2, the second as its copy, and BG3 moves to background 3. Both
    // of BG1's backgrounds must get the same scroll.
    const LayerPlan bg1Split = {{0, 1, 0, 2}, {false, false, true, false}, {}, {}, 1, 4};
    const Case cases[] = {
        {"the same plan", inOrder, inOrder},           {"BG3 moved in front", inOrder, bg3First},
        {"from BG3 in front back", bg3First, inOrder}, {"BG1 split over two backgrounds", inOrder, bg1Split},
        {"from the split", bg1Split, bg3First},
    };
    for (const Case& c : cases) {
        auto memory = std::make_unique<SnesMemory>();
        auto s = std::make_unique<Snes>();
        auto v = std::make_unique<Video>();
        std::memset(memory.get(), 0, sizeof *memory);
        std::memset(s.get(), 0, sizeof *s);
        std::memset(v.get(), 0, sizeof *v);
        // Snes holds just a pointer to the colours, so memory has to live as long as s.
        s->cgram = memory->cgram;
        s->ppu.bgmode = 1;
        v->left = 8, v->top = 32, v->back = 1;
        // The last frame's plan has to be in place while the lines are recorded; the frame's own
        // replaces it just before lines_finish.
        v->plan = c.last;
        lines_begin(v.get());
        // The scroll per SNES layer at each SNES line: HOFS, VOFS.
        auto scroll = [](int layer, int line) {
            int h = 10 * (layer + 1), y = 3 * (layer + 1);
            if (line >= 72 && layer == 2) h = 300, y = 500;
            if (line >= 72 && layer == 0) h = 1000;
            if (line >= 132 && layer == 1) y = 7;
            return std::pair{h, y};
        };
        auto set = [&](int line) {
            for (int n = 0; n < 4; n++) {
                auto [h, y] = scroll(n, line);
                s->ppu.bgHofs[n] = static_cast<uint16_t>(h), s->ppu.bgVofs[n] = static_cast<uint16_t>(y);
            }
            s->ppuWritten = true;
        };
        s->lineHookFrom = 32;
        set(32);
        // Three lines are recorded for the whole picture, so the table's other lines have to be
        // filled from the last one recorded above them.
        video_line(s.get(), 32, v.get());
        set(72);
        video_line(s.get(), 72, v.get());
        set(132);
        video_line(s.get(), 132, v.get());
        v->plan = c.plan;
        lines_finish(v.get());
        // back was set to 1, so the finished table is in frames[1].
        const VideoFrame& f = v->frames[1];
        ASSERT_TRUE(v->lines & LINES_SCROLL) << c.what;
        for (int g = 0; g < VIDEO_LINES; g++)
            for (int i = 0; i < 4; i++) {
                if (c.plan.layer[i] == LAYER_NONE) continue;
                auto [h, y] = scroll(c.plan.layer[i], 32 + g);
                // The window's first column and line added; the GBA reads 9 bits of each.
                uint32_t expected =
                    static_cast<uint32_t>((h + 8) & 0x1FF) | static_cast<uint32_t>((y + 33) & 0x1FF) << 16;
                ASSERT_EQ(f.a.scroll[g][i] & 0x01FF01FFu, expected)
                    << c.what << ", line " << g << ", background " << i;
            }
    }
}

// 16 bytes of 2bpp tile (or half a 4bpp one) whose first row is `first`.
void putTile(std::vector<uint8_t>& vram, uint32_t address, uint8_t first, int bytes) {
    // The bytes after the first are cleared, so a second call at the same address replaces the old
    // tile. The first byte is bit plane 0 of the top row, its bit 7 the leftmost pixel.
    for (int i = 0; i < bytes; i++)
        vram[address + i] = i == 0 ? first : 0;
}

TEST(TileCache, MakesEachTileOnceAndRemakesItWhenItChanges) {
    std::vector<uint8_t> vram(0x10000, 0);
    // A unit is 8 words, the 32 bytes of a 4bpp GBA tile, so unit u starts at pool[u * 8].
    std::vector<uint32_t> pool(POOL_UNITS * 8, 0);
    auto cache = std::make_unique<TileCache>();
    cache_clear(cache.get());
    putTile(vram, 0x2000, 0x80, 32);
    unsigned a = cache_tile(cache.get(), vram.data(), pool.data(), 0x2000, KIND_4BPP);
    EXPECT_EQ(a, 2u) << "units 0 and 1 stay blank";
    EXPECT_EQ(pool[a * 8], 1u) << "its top left pixel";
    EXPECT_EQ(cache_tile(cache.get(), vram.data(), pool.data(), 0x2000, KIND_4BPP), a) << "cached";
    unsigned b = cache_tile(cache.get(), vram.data(), pool.data(), 0x2000, KIND_2BPP + 2);
    EXPECT_NE(b, a) << "another kind of the same bytes";
    EXPECT_EQ(pool[b * 8], 1u | 8u) << "variant 2: colour 1 as 9";
    unsigned c = cache_tile(cache.get(), vram.data(), pool.data(), 0x4000, KIND_8BPP);
    EXPECT_EQ(c % 2, 0u) << "an 8bpp tile at an even unit";
    EXPECT_TRUE(cache_blank(cache.get(), c));

    putTile(vram, 0x2000, 0x40, 32);
    uint32_t dirty[128] = {};
    // There is a dirty bit for each 16 bytes of video RAM: 0x2000 / 16 = 0x200, which is bit 0 of
    // word 16.
    dirty[0x200 >> 5] |= 1u << (0x200 & 31);
    // The tiles are remade in their old units, so map entries that already name a and b stay
    // right.
    cache_refresh(cache.get(), vram.data(), pool.data(), dirty);
    EXPECT_EQ(pool[a * 8], 1u << 4) << "remade: the second pixel";
    EXPECT_EQ(pool[b * 8], (1u | 8u) << 4);

    // Full: no room for the 1023rd tile; a blank tile comes back and the cache says so.
    for (uint32_t t = 0; !cache->full; t++)
        cache_tile(cache.get(), vram.data(), pool.data(), 0x8000 + 32 * (t & 1023), KIND_4BPP + (t >> 10));
    EXPECT_EQ(cache_tile(cache.get(), vram.data(), pool.data(), 0xF000, KIND_2BPP), 0u);
}

TEST(Maps, EntriesTakeTheirTilesPalettesFlipsAndPriorities) {
    std::vector<uint8_t> vram(0x10000, 0);
    std::vector<uint32_t> bg(0x4000, 0);
    auto cache = std::make_unique<TileCache>();
    cache_clear(cache.get());
    auto layer = std::make_unique<LayerMap>();
    MapSource source{0x0000, 0x4000, 0, KIND_4BPP, 0, false};
    putTile(vram, 0x4000 + 5 * 32, 0xF0, 32);
    auto entry = [&](unsigned i, uint16_t e) {
        // Map words are little-endian in video RAM, low byte first.
        vram[2 * i] = static_cast<uint8_t>(e), vram[2 * i + 1] = e >> 8;
    };
    entry(0, 5 | 3 << 10 | 1 << 13 | 1 << 14); // tile 5, palette 3, priority, h-flip
    entry(1, 5 | 7 << 10 | 1 << 15);           // palette 7, v-flip
    // The 0xEEEE filler makes an entry that was never written stand out.
    std::vector<uint16_t> map(MAP_WORDS, 0xEEEE), copy(MAP_WORDS, 0xEEEE);
    // With true the whole map is made and no dirty bits are needed; the call with false below
    // passes them.
    ASSERT_TRUE(maps_update(layer.get(), &source, true, nullptr, vram.data(), cache.get(), bg.data(),
                            map.data(), copy.data()));
    unsigned unit = map[0] & 0x3FF;
    // The flips move from bits 14 and 15 to 10 and 11, and the palette from bit 10 to bit 12. The
    // priority bit has no place in a GBA entry; it decides whether the tile goes in the copy.
    EXPECT_EQ(map[0], unit | 1u << 10 | 3u << 12);
    EXPECT_EQ(map[1], unit | 1u << 11 | 7u << 12) << "the same tile";
    EXPECT_EQ(copy[0], map[0]) << "the H tile in the copy";
    EXPECT_EQ(copy[1], 0u) << "the L tile blank there";
    EXPECT_EQ(layer->counts.high, 1u);
    EXPECT_EQ(layer->counts.low, 1u) << "the blank tiles of the rest not counted";

    // 2bpp in mode 0's third layer: palette 6 is variant 2 of bank 4 + 1.
    MapSource mode0{0x0000, 0x4000, 0, KIND_2BPP, 4, false};
    // Palette 6 is 4 + 2: the 1 goes on the bank and the 2 is the variant. At 16 bytes a tile,
    // tile 5 is now at 0x4050, which is still zero, so its pixels are colour 0.
    entry(0, 5 | 6 << 10);
    ASSERT_TRUE(maps_update(layer.get(), &mode0, true, nullptr, vram.data(), cache.get(), bg.data(),
                            map.data(), nullptr));
    EXPECT_EQ(map[0] >> 12, 5u);
    EXPECT_EQ(bg[(map[0] & 0x3FF) * 8] & 0xF, 0u) << "the first row's left pixel, colour 0 stays transparent";

    // A change to entry 1 alone: the dirty block of entries 0-7.
    entry(1, 5 | 1 << 10);
    uint32_t dirty[128] = {};
    dirty[0] = 1;
    // Entry 0 has not changed in video RAM; spoiling its output shows that the dirty block is made
    // again as a whole.
    map[0] = 0x1234;
    ASSERT_TRUE(maps_update(layer.get(), &mode0, false, dirty, vram.data(), cache.get(), bg.data(),
                            map.data(), nullptr));
    EXPECT_EQ(map[1] >> 12, 4u) << "palette 1: bank 4";
    EXPECT_NE(map[0], 0x1234) << "the block's entries made again";
}

TEST(Maps, SixteenPixelTilesTakeFourEntries) {
    std::vector<uint8_t> vram(0x10000, 0);
    std::vector<uint32_t> bg(0x4000, 0);
    auto cache = std::make_unique<TileCache>();
    cache_clear(cache.get());
    auto layer = std::make_unique<LayerMap>();
    MapSource source{0x0000, 0x4000, 0, KIND_4BPP, 0, true};
    // A 16-pixel tile 8 is made of 8 and 9 with 24 and 25 below, 16 tiles further on. Each gets a
    // different first byte so that they can be told apart.
    for (unsigned t : {8u, 9u, 24u, 25u})
        putTile(vram, 0x4000 + t * 32, static_cast<uint8_t>(t), 32);
    vram[2 * 33] = 8, vram[2 * 33 + 1] = 0x40; // entry (1, 1): tile 8, h-flipped
    std::vector<uint16_t> map(MAP_WORDS, 0);
    ASSERT_TRUE(maps_update(layer.get(), &source, true, nullptr, vram.data(), cache.get(), bg.data(),
                            map.data(), nullptr));
    // GBA entries (2, 2), (3, 2), (2, 3), (3, 3): tiles 9, 8, 25, 24 (flipped left for right).
    auto unitOf = [&](unsigned t) {
        // The tiles are in the cache by now, so asking again gives the units the map was made
        // with.
        return cache_tile(cache.get(), vram.data(), bg.data(), 0x4000 + t * 32, KIND_4BPP);
    };
    // SNES entry (1, 1) covers GBA entries 2 and 3 both ways. These lie in the map's first 32 x 32
    // block, so row * 32 + column finds them although the map is 64 wide.
    EXPECT_EQ(map[2 * 32 + 2] & 0x3FF, unitOf(9));
    EXPECT_EQ(map[2 * 32 + 3] & 0x3FF, unitOf(8));
    EXPECT_EQ(map[3 * 32 + 2] & 0x3FF, unitOf(25));
    EXPECT_EQ(map[3 * 32 + 3] & 0x3FF, unitOf(24));
    EXPECT_EQ(map[2 * 32 + 2] >> 10 & 1, 1u) << "each flipped";
    EXPECT_EQ(maps_screen_size(&source), 3u << 14) << "on the GBA's 64 x 64 map";
}

} // namespace
