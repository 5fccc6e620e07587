#include "layers.h"

/* One place in a mode's stack: a sprite priority or a layer's H or L tiles. */
enum { SPRITES = 0x10, HIGH = 0x20, LOW = 0x40, WHOLE = HIGH | LOW };
#define OBJ(q) (SPRITES | (q))
#define H(n) (HIGH | ((n)-1))
#define L(n) (LOW | ((n)-1))
#define W(n) (WHOLE | ((n)-1)) /* a layer without a priority bit */

/* Each mode's stack from the front, ending in 0. */
static const uint8_t kMode0[] = {OBJ(3), H(1), H(2),   OBJ(2), L(1), L(2), OBJ(1),
                                 H(3),   H(4), OBJ(0), L(3),   L(4), 0};
static const uint8_t kMode1[] = {OBJ(3), H(1), H(2), OBJ(2), L(1), L(2), OBJ(1), H(3), OBJ(0), L(3), 0};
static const uint8_t kMode1Bg3Front[] = {H(3), OBJ(3), H(1),   H(2), OBJ(2), L(1),
                                         L(2), OBJ(1), OBJ(0), L(3), 0};
static const uint8_t kTwoLayers[] = {OBJ(3), H(1), OBJ(2), H(2), OBJ(1), L(1), OBJ(0), L(2), 0};
static const uint8_t kMode6[] = {OBJ(3), H(1), OBJ(2), OBJ(1), L(1), OBJ(0), 0};
static const uint8_t kMode7[] = {OBJ(3), OBJ(2), OBJ(1), W(1), OBJ(0), 0};

static const uint8_t* stack(unsigned mode, bool bg3Front) {
    switch (mode) {
    case 0:
        return kMode0;
    case 1:
        return bg3Front ? kMode1Bg3Front : kMode1;
    case 6:
        return kMode6;
    case 7:
        return kMode7;
    default:
        return kTwoLayers;
    }
}

uint8_t layers_of_mode(unsigned mode) {
    return mode == 0 ? 0xF : mode == 1 ? 0x7 : mode >= 6 ? 0x1 : 0x3;
}

static unsigned mixed(LayerCounts c) {
    return c.low < c.high ? c.low : c.high;
}

void layers_plan(const LayerInput* in, LayerPlan* plan) {
    unsigned shown = in->shown & layers_of_mode(in->mode);
    unsigned layers = 0;
    for (unsigned n = 0; n < 4; n++)
        layers += shown >> n & 1;

    /* The split goes to the most mixed layers while backgrounds remain (mode 7 has no priority
       bit, and an affine GBA background takes the place of two). */
    unsigned split = 0;
    for (unsigned spare = in->mode == 7 ? 0 : 4 - layers; spare > 0; spare--) {
        unsigned best = 4, bestMixed = 0;
        for (unsigned n = 0; n < 4; n++) {
            if (!(shown >> n & 1) || (split >> n & 1)) continue;
            unsigned m = mixed(in->counts[n]);
            if (m > bestMixed) best = n, bestMixed = m;
        }
        if (best == 4) break;
        split |= 1u << best;
    }

    for (unsigned i = 0; i < 4; i++) {
        plan->layer[i] = LAYER_NONE;
        plan->copy[i] = false;
        plan->priority[i] = 3;
        plan->objPriority[i] = 3;
    }
    plan->split = (uint8_t)split;
    plan->count = 0;

    int level = -1;            /* the GBA priority being filled */
    bool levelHasLayer = true; /* so that the first sprites open priority 0 */
    for (const uint8_t* p = stack(in->mode, in->bg3Front); *p; p++) {
        if (*p & SPRITES) {
            if (levelHasLayer && level < 3) level++, levelHasLayer = false;
            plan->objPriority[*p & 3] = (uint8_t)level;
            continue;
        }
        unsigned n = *p & 3;
        if (!(shown >> n & 1)) continue;
        bool high = *p & HIGH, low = *p & LOW;
        bool copy = false;
        if (!(high && low)) {
            if (split >> n & 1) {
                copy = high; /* the H place shows the copy, the L place all tiles */
            } else {
                /* Whole, at the place of its more numerous kind. */
                bool highWins = in->counts[n].high > in->counts[n].low;
                if (high != highWins) continue;
            }
        }
        if (level < 0) level = 0;
        unsigned i = plan->count++;
        plan->layer[i] = (uint8_t)n;
        plan->copy[i] = copy;
        plan->priority[i] = (uint8_t)level;
        levelHasLayer = true;
    }
    /* Mode 7's layer is the GBA's affine background 2. */
    if (in->mode == 7 && plan->count) {
        plan->layer[2] = plan->layer[0];
        plan->priority[2] = plan->priority[0];
        plan->layer[0] = LAYER_NONE;
        plan->count = 3;
    }
}
