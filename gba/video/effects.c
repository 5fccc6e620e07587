#include "effects.h"

/* Chosen per brightness for the smallest largest difference over every 5-bit colour. */
static const uint8_t kDarken[16] = {16, 15, 14, 13, 11, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

unsigned effects_darken(unsigned brightness) {
    return kDarken[brightness & 15];
}

/* GBA layer bits in WININ/WINOUT and BLDCNT: BG0-3, OBJ (4), backdrop (5). */
#define GBA_OBJ (1u << 4)
#define GBA_BACKDROP (1u << 5)
#define GBA_EFFECTS (1u << 5) /* in WININ/WINOUT: colour effects allowed */

/* A window's left and right edges (inclusive) as a GBA WINnH: the shown columns, exclusive right;
   0 for an empty window. */
static uint16_t window_h(uint8_t leftEdge, uint8_t rightEdge, int left) {
    int x1 = leftEdge - left, x2 = rightEdge + 1 - left;
    if (x1 < 0) x1 = 0;
    if (x2 > 240) x2 = 240;
    if (x1 >= x2) return 0;
    return (uint16_t)(x1 << 8 | x2);
}

uint32_t effects_window_positions(const SnesPpu* p, int left) {
    return window_h(p->wh[0], p->wh[1], left) | (uint32_t)window_h(p->wh[2], p->wh[3], left) << 16;
}

/* The 4 window bits of a SNES layer (or of the sprites, 4, or of colour math, 5): W1 invert, W1
   enable, W2 invert, W2 enable. */
static unsigned window_select(const SnesPpu* p, unsigned layer) {
    uint8_t sel = layer < 2 ? p->w12sel : layer < 4 ? p->w34sel : p->wobjsel;
    return sel >> ((layer & 1) * 4) & 15;
}
static unsigned window_logic(const SnesPpu* p, unsigned layer) {
    return layer < 4 ? p->wbglog >> (2 * layer) & 3 : p->wobjlog >> (2 * (layer - 4)) & 3;
}

/* Whether a layer's window area covers the pixels of a GBA window region, given whether the
   region lies in W1 and in W2. */
static bool in_area(const SnesPpu* p, unsigned layer, bool inW1, bool inW2) {
    unsigned sel = window_select(p, layer);
    bool use1 = sel & 2, use2 = sel & 8;
    bool a = inW1 != ((sel & 1) != 0), b = inW2 != ((sel & 4) != 0);
    if (use1 && !use2) return a;
    if (use2 && !use1) return b;
    if (!use1) return false;
    switch (window_logic(p, layer)) {
    case 0:
        return a || b;
    case 1:
        return a && b;
    case 2:
        return a != b;
    default:
        return a == b;
    }
}

/* The GBA's window regions: inside WIN0 (SNES W1), inside WIN1 only (W2), outside both. W1's
   region counts as inside W2 too where W2 covers all of W1. */
static void windows(const SnesPpu* p, const LayerPlan* plan, int left, Effects* e) {
    uint16_t h0 = window_h(p->wh[0], p->wh[1], left), h1 = window_h(p->wh[2], p->wh[3], left);
    bool w1InW2 = h0 && h1 && (h1 >> 8) <= (h0 >> 8) && (h1 & 0xFF) >= (h0 & 0xFF);
    static const bool kIn1[3] = {true, false, false}, kIn2Base[3] = {false, true, false};
    unsigned masks[3] = {0, 0, 0}; /* per region: the GBA layers and effects it allows */
    bool used = false;
    for (unsigned r = 0; r < 3; r++) {
        bool in1 = kIn1[r], in2 = r == 0 ? w1InW2 : kIn2Base[r];
        unsigned allowed = 0;
        for (unsigned i = 0; i < 4; i++) {
            unsigned n = plan->layer[i];
            if (n == LAYER_NONE) continue;
            bool masked = (p->tmw >> n & 1) && in_area(p, n, in1, in2);
            if (!masked) allowed |= 1u << i;
        }
        if (!((p->tmw >> 4 & 1) && in_area(p, 4, in1, in2))) allowed |= GBA_OBJ;
        /* Colour math: $2130 bits 4-5 prevent it never, outside, inside or always. */
        unsigned prevent = p->cgwsel >> 4 & 3;
        bool inColour = in_area(p, 5, in1, in2);
        if (!(prevent == 3 || (prevent == 1 && !inColour) || (prevent == 2 && inColour))) allowed |= GBA_EFFECTS;
        masks[r] = allowed;
    }
    used = (p->tmw & 0x1F) != 0 || ((p->cgwsel >> 4 & 3) == 1 || (p->cgwsel >> 4 & 3) == 2);
    e->win0h = h0;
    e->win1h = h1;
    if (!used) {
        e->windows = 0;
        e->winin = e->winout = 0;
        return;
    }
    e->windows = (uint16_t)((h0 ? 1u << 13 : 0) | (h1 ? 1u << 14 : 0));
    if (!e->windows) {
        /* Both windows empty: everything lies outside, where the GBA's windows are off. */
        e->windows = 1u << 13;
        e->win0h = 0;
    }
    e->winin = (uint16_t)(masks[0] | masks[1] << 8);
    e->winout = (uint16_t)masks[2];
}

/* The GBA layers (BLDCNT bits) of SNES layers `snesBits` (bit n: BG n+1, bit 4 sprites, bit 5
   backdrop). */
static unsigned gba_layers(const LayerPlan* plan, unsigned snesBits) {
    unsigned bits = snesBits & (GBA_OBJ | GBA_BACKDROP);
    for (unsigned i = 0; i < 4; i++)
        if (plan->layer[i] != LAYER_NONE && (snesBits >> plan->layer[i] & 1)) bits |= 1u << i;
    return bits;
}

/* Colour math as GBA blending where it fits: adding the sub screen, or half of each, is alpha
   blending of the math layers over the sub screen's layers below them; subtracting, and adding
   the fixed colour, become a darkening or brightening by the fixed colour's strongest channel. */
static void colour_math(const SnesPpu* p, const LayerPlan* plan, Effects* e) {
    unsigned math = p->cgadsub & 0x3F;
    e->blendSprites = false;
    if (!math || (p->cgwsel >> 4 & 3) == 3) return;
    bool half = p->cgadsub & 0x40, subtract = p->cgadsub & 0x80;
    unsigned first = gba_layers(plan, math & ~GBA_OBJ);
    if (p->cgwsel & 2) {
        unsigned second = gba_layers(plan, p->ts & 0x1F) | GBA_BACKDROP;
        if (subtract) {
            e->bldcnt = (uint16_t)(first | 3u << 6);
            e->bldy = half ? 4 : 8;
            return;
        }
        e->bldcnt = (uint16_t)(first | 1u << 6 | second << 8);
        e->bldalpha = half ? (8u | 8u << 8) : (16u | 16u << 8);
        e->blendSprites = (math & GBA_OBJ) != 0;
        return;
    }
    unsigned strongest = p->fixedColour[0];
    if (p->fixedColour[1] > strongest) strongest = p->fixedColour[1];
    if (p->fixedColour[2] > strongest) strongest = p->fixedColour[2];
    if (!strongest) return;
    if (math & GBA_OBJ) first |= GBA_OBJ;
    e->bldcnt = (uint16_t)(first | (subtract ? 3u : 2u) << 6);
    unsigned y = (strongest * 16 + 15) / 31;
    e->bldy = (uint16_t)(half ? y / 2 : y);
}

void effects_compute(const SnesPpu* p, const LayerPlan* plan, int left, Effects* e) {
    e->bldcnt = e->bldalpha = e->bldy = 0;
    e->blendSprites = false;
    e->blank = (p->inidisp & 0x80) != 0;
    windows(p, plan, left, e);

    unsigned size = p->mosaic >> 4;
    e->mosaic = (uint16_t)(size | size << 4);
    e->mosaicLayers = (uint8_t)gba_layers(plan, size ? p->mosaic & 15 : 0);

    if (e->blank) {
        /* The backdrop alone, darkened to black. */
        e->bldcnt = GBA_BACKDROP | 3u << 6;
        e->bldy = 16;
        return;
    }
    unsigned brightness = p->inidisp & 15;
    if (brightness < 15) {
        e->bldcnt = (uint16_t)(0x3Fu | 3u << 6);
        e->bldy = (uint16_t)effects_darken(brightness);
        return;
    }
    colour_math(p, plan, e);
}
