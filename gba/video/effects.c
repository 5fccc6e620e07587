#include "effects.h"

unsigned effects_darken(unsigned brightness) {
    brightness &= 15;
    return brightness ? 15 - brightness : 16;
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

/* A GBA window's columns [x1, x2) from its WINnH; x1 == x2 for none. */
typedef struct {
    int x1, x2;
} Span;
static Span span_of(uint16_t h) {
    Span r = {h >> 8, h & 0xFF};
    return r;
}
static bool empty(Span a) {
    return a.x1 >= a.x2;
}
static Span intersect(Span a, Span b) {
    Span r = {a.x1 > b.x1 ? a.x1 : b.x1, a.x2 < b.x2 ? a.x2 : b.x2};
    return r;
}
/* Whether a has columns outside b. */
static bool beyond(Span a, Span b) {
    return !empty(a) && (empty(b) || a.x1 < b.x1 || a.x2 > b.x2);
}

/* Whether two spans together cover all 240 columns. */
static bool covers_screen(Span a, Span b) {
    if (empty(a)) a = b;
    if (empty(b)) b = a;
    if (empty(a)) return false;
    Span first = a.x1 <= b.x1 ? a : b, second = a.x1 <= b.x1 ? b : a;
    int end = second.x1 <= first.x2 ? (first.x2 > second.x2 ? first.x2 : second.x2) : first.x2;
    return first.x1 == 0 && end >= 240;
}

/* What a pixel allows (GBA layer bits and colour effects) by whether it lies in W1 and in W2:
   class in1 + 2 in2. */
static void class_masks(const SnesPpu* p, const LayerPlan* plan, unsigned masks[4]) {
    for (unsigned c = 0; c < 4; c++) {
        bool in1 = c & 1, in2 = c & 2;
        unsigned allowed = 0;
        for (unsigned i = 0; i < 4; i++) {
            unsigned n = plan->layer[i];
            if (n == LAYER_NONE) continue;
            if (!((p->tmw >> n & 1) && in_area(p, n, in1, in2))) allowed |= 1u << i;
        }
        if (!((p->tmw >> 4 & 1) && in_area(p, 4, in1, in2))) allowed |= GBA_OBJ;
        /* Colour math: $2130 bits 4-5 prevent it never, outside, inside or always. */
        unsigned prevent = p->cgwsel >> 4 & 3;
        bool inColour = in_area(p, 5, in1, in2);
        if (!(prevent == 3 || (prevent == 1 && !inColour) || (prevent == 2 && inColour)))
            allowed |= GBA_EFFECTS;
        masks[c] = allowed;
    }
}

/* The GBA's three regions (inside WIN0, inside WIN1 only, outside) hold the four kinds of pixel
   (in W1 or not, in W2 or not) in one of three ways: WIN0 = W1 and WIN1 = W2, the other way
   round, or WIN0 = both and WIN1 = either (when they overlap). The first way in which each region
   holds pixels that allow the same is exact; where none is, W1 and W2 overlap in part and the
   layers need all four kinds told apart, and the first way stands. */
static void windows(const SnesPpu* p, const LayerPlan* plan, int left, Effects* e) {
    uint16_t h1 = window_h(p->wh[0], p->wh[1], left), h2 = window_h(p->wh[2], p->wh[3], left);
    e->win0h = h1;
    e->win1h = h2;
    e->winin = e->winout = 0;
    e->windows = 0;
    bool used = (p->tmw & 0x1F) != 0 || (p->cgwsel >> 4 & 3) == 1 || (p->cgwsel >> 4 & 3) == 2;
    if (!used) return;
    unsigned masks[4];
    class_masks(p, plan, masks);
    Span w1 = span_of(h1), w2 = span_of(h2), both = intersect(w1, w2);
    bool has[4] = {!covers_screen(w1, w2), beyond(w1, w2), beyond(w2, w1), !empty(both)}; /* by class */
    /* Per way: the classes of WIN0's region and of WIN1's. */
    static const uint8_t kWays[3][2] = {
        {(1 << 1) | (1 << 3), 1 << 2}, {(1 << 2) | (1 << 3), 1 << 1}, {1 << 3, (1 << 1) | (1 << 2)}};
    unsigned way = 0;
    for (unsigned w = 0; w < 3; w++) {
        if (w == 2 && empty(both)) break;
        bool exact = true;
        for (unsigned r = 0; r < 2 && exact; r++) {
            int first = -1;
            for (unsigned c = 1; c < 4; c++) {
                if (!(kWays[w][r] >> c & 1) || !has[c]) continue;
                if (first < 0)
                    first = (int)masks[c];
                else if ((unsigned)first != masks[c])
                    exact = false;
            }
        }
        if (exact) {
            way = w;
            break;
        }
    }
    uint16_t win0 = h1, win1 = h2;
    if (way == 1) win0 = h2, win1 = h1;
    if (way == 2) {
        win0 = (uint16_t)(both.x1 << 8 | both.x2);
        int x1 = w1.x1 < w2.x1 ? w1.x1 : w2.x1, x2 = w1.x2 > w2.x2 ? w1.x2 : w2.x2;
        win1 = (uint16_t)(x1 << 8 | x2);
    }
    /* Each region allows what its pixels allow: in WIN0 the class inside both or inside the
       window it is, in WIN1 the other. */
    unsigned in0 = way == 0   ? (has[3] ? masks[3] : masks[1])
                   : way == 1 ? (has[3] ? masks[3] : masks[2])
                              : masks[3];
    unsigned in1 = way == 0 ? masks[2] : way == 1 ? masks[1] : (has[1] ? masks[1] : masks[2]);
    e->win0h = win0;
    e->win1h = win1;
    e->windows = (uint16_t)((win0 ? 1u << 13 : 0) | (win1 ? 1u << 14 : 0));
    if (!e->windows) {
        /* Both windows empty: everything lies outside, where the GBA's windows are off. */
        e->windows = 1u << 13;
        e->win0h = 0;
    }
    e->winin = (uint16_t)(in0 | in1 << 8);
    e->winout = (uint16_t)masks[0];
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
        /* Where the sub screen shows nothing, the SNES adds the fixed colour (unhalved); the
           GBA's second target there is the backdrop (CGRAM colour 0), or nothing to blend with:
           exact for a fixed colour of black without the backdrop, or equal to colour 0 with it. */
        unsigned second = gba_layers(plan, p->ts & 0x1F);
        if (p->fixedColour[0] | p->fixedColour[1] | p->fixedColour[2]) second |= GBA_BACKDROP;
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
