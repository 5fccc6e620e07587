/* The 65816's code in ROM translated to ARM code, block by block, on the GBA. A block starts where
   the interpreter (cpu.c) finds code it has run often enough, with the widths of A and X, the
   decimal flag, D and DB it had there (the block's key and guard: another value is another
   block; code that does not depend on D and DB runs with any), and runs until a jump, a branch out or an
   instruction the translator leaves to the interpreter. Translated code does what the interpreter's handlers
   do, access by access and cycle by cycle, and looks at the budget and the machine where the interpreter
   does: after a branch taken or a jump (its budget check), and at the boundary after a slow access or a
   change of the widths; so the interpreter and translated code stop at the same places and the machine comes
   out the same on the GBA as in the host's twin, which only interprets.

   Translated code keeps the 65816's registers in ARM registers: r4 the clock minus the budget
   (the budget is reached when it is not negative), r5 A, r6 X, r7 Y, r8 the lazy N/Z value, r9 C,
   r11 work RAM; r10 points at the page table (s->map), with the rest of the registers
   (SnesTranslated) just before it; r0-r3 and r12 are scratch, and lr is 0 but after an access
   that took a helper, until the instruction's end looks at it. Cycles of accesses whose time is
   known when translating are added to r4 only where the clock is looked at. */
#include "snes_internal.h"

#include "placement.h"

#include <stddef.h>

#if SNES_TRANSLATES

enum { P_C = 0x01, P_Z = 0x02, P_I = 0x04, P_D = 0x08, P_X = 0x10, P_M = 0x20, P_V = 0x40, P_N = 0x80 };

/* ---- ARM encodings ---------------------------------------------------------------------------- */

enum { EQ, NE, CS, CC, MI, PL, VS, VC, HI, LS, GE, LT, GT, LE, AL };
enum { AND, EOR, SUB, RSB, ADD, ADC, SBC, RSC, TST, TEQ, CMP, CMN, ORR, MOV, BIC, MVN };
enum { LSL, LSR, ASR, ROR };
enum { R0, R1, R2, R3, CYC, RA, RX, RY, NZ, RC, ST, RW, R12, SP, LR, PC };

#define IMM_NONE 0xFFFFFFFFu
/* An ARM immediate operand for v, or IMM_NONE. */
static uint32_t imm(uint32_t v) {
    for (uint32_t rot = 0; rot < 16; rot++) {
        uint32_t x = rot ? (v << (2 * rot)) | (v >> (32 - 2 * rot)) : v;
        if (x < 256) return 1u << 25 | rot << 8 | x;
    }
    return IMM_NONE;
}
static uint32_t reg(uint32_t rm, uint32_t shift, uint32_t amount) {
    return (amount & 31) << 7 | shift << 5 | rm;
}
#define R(rm) reg(rm, LSL, 0)
/* The largest ARM immediate at most v (v > 0). */
static uint32_t imm_below(uint32_t v) {
    uint32_t top = 31 - (uint32_t)__builtin_clz(v), shift = top > 7 ? top - 7 : 0;
    shift += shift & 1;
    return v >> shift << shift;
}

/* ---- the translator's state ------------------------------------------------------------------ */

/* Out-of-line code a block's main path branches to, emitted after it. */
enum { D_EXIT, D_ACCESS, D_END, D_TAKEN };
/* D_ACCESS: where the address is and what the access does. */
enum { AT_R0, AT_R0_16, AT_INDEXED };
enum { ACC_READ, ACC_WRITE, ACC_PUSH, ACC_PULL };
typedef struct {
    uint8_t kind;
    uint8_t access, at, index, value, n, bus, how;
    bool bank0, highFirst, pcScratch;
    uint32_t* site;
    uint32_t* site2;
    uint32_t* back;
    uint32_t pc; /* exits: the PC; D_TAKEN: the target's key */
    uint32_t base, bank, wrap;
    uint32_t pending;  /* cycles not in r4 at the site (D_ACCESS: before the access) */
    uint32_t fastCost; /* D_ACCESS: what the fast path left to the pending cycles */
} Deferred;

#define CODE_WORDS 1472
#define BLOCKS 1024
/* The runs before a block is translated: code that runs this often is worth it. */
#ifdef FALDRANE_TRANSLATE_AT_ONCE
#define HOT 1
#else
#define HOT 16
#endif
#define RIVALS 64 /* lookups of other blocks that take a translated block's slot */
#define MAX_INSTRUCTIONS 32
#define MAX_DEFERRED 48

/* The guard of a block whose code does not depend on D or DB: it runs with any. Its entry also
   counts the block's runs with every guard until the translator finds that it depends on them. */
#define ANY_GUARD 0xFFFFFFFFu

enum { NEVER = 1, DEPENDS = 2 };
typedef struct {
    uint32_t key, guard;
    uint32_t* code; /* NULL: not translated (yet) */
    uint16_t runs;
    uint8_t never;  /* NEVER: the translator leaves the block to the interpreter; DEPENDS (an
                       ANY_GUARD entry): the block depends on D or DB, its runs count per guard */
    uint8_t rivals; /* a translated block: lookups of other blocks in its slot since its last run */
} Block;

/* The address of an access. */
enum { ADDR_CONST, ADDR_INDEXED, ADDR_R0, ADDR_R0_16 };
typedef struct {
    uint8_t kind;
    uint8_t index; /* ADDR_INDEXED: the index register */
    bool bank0;    /* ADDR_R0: a bank 0 address */
    uint32_t base; /* ADDR_CONST: the address; ADDR_INDEXED: bank | ((base + index) & wrap) */
    uint32_t bank, wrap;
} Addr;

/* An operand: a constant known when translating, or in r0. */
typedef struct {
    bool constant;
    uint32_t k;
} Operand;

typedef struct {
    Snes* s;
    uint32_t* out;
    uint32_t* end;
    bool full;
    uint32_t* start;
    uint32_t startKey, guard;
    uint32_t pb, pc, ipc; /* the bank (<< 16), the next byte's address, the instruction's */
    uint32_t d, db;       /* D, and DB << 16 */
    bool usesGuard;       /* the code depends on D or DB */
    bool m8, x8, decimal;
    uint32_t fs;      /* master cycles of a code fetch */
    uint32_t pending; /* cycles not yet added to r4 */
    uint8_t lastByte; /* the last byte fetched: the data bus for the instruction's reads */
    bool slow;        /* the instruction has an access that may take a helper */
    bool ended;       /* the block has its end */
    Deferred deferred[MAX_DEFERRED];
    unsigned deferreds;
} Tr;

static uint32_t g_code[CODE_WORDS];
/* When IWRAM's code memory fills again within FILL_FRAMES SNES frames of its emptying, the blocks
   that do not fit go to EWRAM, where ARM code runs at a sixth of the speed (a 16-bit bus with two
   wait states), still well ahead of the interpreter; when it fills later, it is emptied, so that
   the code running now gets IWRAM. Two frames, so that code that gets hot over more than one
   frame (a loop whose turn is longer than a frame) does not keep emptying it. */
#define SLOW_CODE_WORDS 3072
#define FILL_FRAMES 2
static uint32_t g_slowCode[SLOW_CODE_WORDS] GAME_EWRAM;
/* In the running game's EWRAM overlay: start-up has nothing to clear, and the power-on sets them. */
static Block g_blocks[BLOCKS] GAME_EWRAM;
static Tr g_tr GAME_EWRAM;
/* The helpers translated code calls, by their places in SnesTranslated's table. */
enum { H_READ8, H_READ16, H_WRITE8, H_WRITE16, H_PUSH, H_PULL, H_DECIMAL, H_BOUNDARY, HELPERS };
static struct {
    uint32_t* enter;    /* (&s->map, code): takes the registers, runs the code */
    uint32_t* exit;     /* r0 the PC, r1 how: hands the registers back, returns from enter */
    uint32_t* dispatch; /* r0 a key, r1 a guard: runs the block if translated, else exits */
    uint32_t* link;     /* called from a branch followed by a key and a guard: dispatches, and
                           points the branch at the block once it is translated */
    uint32_t* exitAt[SNES_EXIT_RESUME + 1]; /* called from a branch followed by the PC: exits */
    uint32_t* boundary;      /* called from a branch followed by the PC: the boundary, which exits or
                                returns behind the PC with lr 0 */
    uint32_t* call[HELPERS]; /* called from a branch: calls the helper with the machine in r0 and
                                the clock up to date, r1-r3 and the result as they are */
} g_stubs;
static uint32_t* g_first; /* the first word after the stubs */
static uint32_t* g_free;
static uint32_t* g_slowFree;
static uint32_t g_flushFrame; /* the SNES frame of the last emptying */

static IWRAM_CODE unsigned slot(uint32_t key, uint32_t guard) {
    uint32_t h = key ^ guard;
    return (h ^ h >> 10) & (BLOCKS - 1);
}
_Static_assert(sizeof(Block) == 16, "the dispatch stub steps through blocks of 16 bytes");
_Static_assert(BLOCKS == 1024, "the dispatch stub hashes to 10 bits");

/* ---- emitting --------------------------------------------------------------------------------- */

static void emit(Tr* t, uint32_t word) {
    if (t->out < t->end)
        *t->out++ = word;
    else
        t->full = true;
}
static void dp(Tr* t, uint32_t cond, uint32_t op, bool set, uint32_t rd, uint32_t rn, uint32_t op2) {
    emit(t, cond << 28 | op << 21 | (uint32_t)set << 20 | rn << 16 | rd << 12 | op2);
}
static void mov(Tr* t, uint32_t rd, uint32_t op2) {
    dp(t, AL, MOV, false, rd, 0, op2);
}
static void mov_const(Tr* t, uint32_t rd, uint32_t value) {
    if (imm(value) != IMM_NONE) {
        mov(t, rd, imm(value));
    } else if (imm(~value) != IMM_NONE) {
        dp(t, AL, MVN, false, rd, 0, imm(~value));
    } else {
        bool first = true;
        for (uint32_t shift = 0; shift < 32; shift += 8) {
            uint32_t part = value & (0xFFu << shift);
            if (!part) continue;
            dp(t, AL, first ? MOV : ORR, false, rd, first ? 0 : rd, imm(part));
            first = false;
        }
    }
}
/* rd = rn + value, in as many additions as the value needs. */
static void add_const(Tr* t, uint32_t rd, uint32_t rn, int32_t value) {
    uint32_t op = value < 0 ? SUB : ADD, left = (uint32_t)(value < 0 ? -value : value);
    if (!left) {
        if (rd != rn) mov(t, rd, R(rn));
        return;
    }
    while (left) {
        uint32_t shift = (uint32_t)__builtin_ctz(left) & ~1u, part = left & (0xFFu << shift);
        dp(t, AL, op, false, rd, rn, imm(part));
        left -= part;
        rn = rd;
    }
}
/* rd = rn op value (r12 holds the value when it is no immediate; rn is not r12). */
static void alu_const(Tr* t, uint32_t op, bool set, uint32_t rd, uint32_t rn, uint32_t value) {
    if (imm(value) != IMM_NONE) {
        dp(t, AL, op, set, rd, rn, imm(value));
    } else {
        mov_const(t, R12, value);
        dp(t, AL, op, set, rd, rn, R(R12));
    }
}
static void mask16(Tr* t, uint32_t rd, uint32_t rn) {
    mov(t, rd, reg(rn, LSL, 16));
    mov(t, rd, reg(rd, LSR, 16));
}
/* Loads and stores: an immediate offset (either sign), a register offset, halfwords. */
static void ldst(Tr* t, bool load, bool byte, uint32_t rd, uint32_t rn, int32_t offset) {
    uint32_t up = offset >= 0, magnitude = (uint32_t)(offset >= 0 ? offset : -offset);
    emit(t, (uint32_t)AL << 28 | 1u << 26 | 1u << 24 | up << 23 | (uint32_t)byte << 22 |
                (uint32_t)load << 20 | rn << 16 | rd << 12 | (magnitude & 0xFFF));
}
static void ldst_reg(Tr* t, bool load, bool byte, uint32_t rd, uint32_t rn, uint32_t rm, uint32_t lsl) {
    emit(t, (uint32_t)AL << 28 | 3u << 25 | 1u << 24 | 1u << 23 | (uint32_t)byte << 22 |
                (uint32_t)load << 20 | rn << 16 | rd << 12 | reg(rm, LSL, lsl));
}
static void ldst_half(Tr* t, bool load, uint32_t rd, uint32_t rn, int32_t offset) {
    uint32_t up = offset >= 0, magnitude = (uint32_t)(offset >= 0 ? offset : -offset);
    emit(t, (uint32_t)AL << 28 | 1u << 24 | up << 23 | 1u << 22 | (uint32_t)load << 20 | rn << 16 | rd << 12 |
                (magnitude & 0xF0) << 4 | 0xB0 | (magnitude & 0xF));
}
static uint32_t branch_word(uint32_t cond, const uint32_t* at, const uint32_t* target, bool link) {
    int32_t offset = (int32_t)(target - (at + 2));
    return cond << 28 | 5u << 25 | (uint32_t)link << 24 | ((uint32_t)offset & 0xFFFFFF);
}
static void branch(Tr* t, uint32_t cond, const uint32_t* target) {
    emit(t, branch_word(cond, t->out, target, false));
}
/* A branch whose target comes later: patch() points it at the current position. */
static uint32_t* branch_later(Tr* t, uint32_t cond) {
    uint32_t* at = t->out;
    emit(t, cond << 28);
    return at;
}
static void patch(Tr* t, uint32_t* at) {
    if (at && at < t->end && !t->full) *at = branch_word(*at >> 28, at, t->out, false);
}

/* ---- the registers' place ------------------------------------------------------------------- */

/* Offsets from r10 (s->map) of the translated registers and of the page table's parts. */
#define T(field) ((int32_t)offsetof(Snes, translated.field) - (int32_t)offsetof(Snes, map))
#define MAP_WRITE ((uint32_t)offsetof(SnesMap, write))
#define MAP_SPEED ((uint32_t)offsetof(SnesMap, speed))
_Static_assert(offsetof(Snes, map) - offsetof(Snes, translated) < 256,
               "halfword offsets reach the registers");

static void load_t(Tr* t, uint32_t rd, int32_t field) {
    ldst(t, true, false, rd, ST, field);
}
static void store_t(Tr* t, uint32_t rd, int32_t field) {
    ldst(t, false, false, rd, ST, field);
}

/* ---- helpers: what translated code calls -------------------------------------------------- */

static IWRAM_CODE void helper_in(Snes* s) {
    s->clock = s->translated.cyc + s->translated.budget;
}
/* After an access: the clock back, and for a slow one whether the boundary stops. */
static IWRAM_CODE void helper_out(Snes* s, bool slow) {
    SnesTranslated* t = &s->translated;
    if (slow) {
        uint32_t stop =
            s->precise || s->nmiPending || (s->irqFlag && !(t->pf & P_I)) || s->dmaPending ? 2 : 1;
        if (t->stop < stop) t->stop = stop;
    }
    t->cyc = s->clock - t->budget;
}
/* Whether an access takes the interpreter's slow path (which ends at a boundary). */
static IWRAM_CODE bool slow8(const Snes* s, uint32_t addr, bool write) {
    return !(write ? s->map.write : s->map.read)[addr >> SNES_PAGE_BITS] && !snes_low_wram(addr);
}
static IWRAM_CODE bool slow16(const Snes* s, uint32_t addr, bool write) {
    uintptr_t page = (write ? s->map.write : s->map.read)[addr >> SNES_PAGE_BITS];
    return !(page && (addr & 0x7FFF) != 0x7FFF) && !(snes_low_wram(addr) && (addr & 0x1FFF) != 0x1FFF);
}
static IWRAM_CODE uint32_t help_read8(Snes* s, uint32_t addr, uint32_t bus) {
    bool slow = slow8(s, addr, false);
    helper_in(s);
    uint32_t value = snes_cpu_read(s, addr, (uint8_t)bus);
    helper_out(s, slow);
    return value;
}
static IWRAM_CODE uint32_t help_read16(Snes* s, uint32_t addr, uint32_t wrap, uint32_t bus) {
    bool slow = slow16(s, addr, false);
    helper_in(s);
    uint32_t value = snes_cpu_read16_slow(s, addr, wrap, (uint8_t)bus);
    helper_out(s, slow);
    return value;
}
static IWRAM_CODE void help_write8(Snes* s, uint32_t addr, uint32_t value) {
    bool slow = slow8(s, addr, true);
    helper_in(s);
    snes_cpu_write(s, addr, (uint8_t)value);
    helper_out(s, slow);
}
/* valueOrder: the value, and bit 16 for the high byte first (read-modify-write). */
static IWRAM_CODE void help_write16(Snes* s, uint32_t addr, uint32_t wrap, uint32_t valueOrder) {
    bool slow = slow16(s, addr, true);
    helper_in(s);
    snes_cpu_write16_slow(s, addr, wrap, valueOrder & 0xFFFF, valueOrder >> 16);
    helper_out(s, slow);
}
/* Pushes the low `count` bytes of value, the highest first. */
static IWRAM_CODE void help_push(Snes* s, uint32_t value, uint32_t count) {
    SnesTranslated* t = &s->translated;
    bool slow = false;
    helper_in(s);
    uint32_t sp = t->sp & 0xFFFF;
    while (count--) {
        slow |= slow8(s, sp, true);
        snes_cpu_write(s, sp, (uint8_t)(value >> 8 * count));
        sp = (sp - 1) & 0xFFFF;
    }
    t->sp = sp;
    helper_out(s, slow);
}
/* countBus: the bytes to pull, the data bus in bits 8-15. */
static IWRAM_CODE uint32_t help_pull(Snes* s, uint32_t countBus) {
    SnesTranslated* t = &s->translated;
    bool slow = false;
    helper_in(s);
    uint32_t sp = t->sp & 0xFFFF, value = 0;
    for (uint32_t i = 0; i < (countBus & 0xFF); i++) {
        sp = (sp + 1) & 0xFFFF;
        slow |= slow8(s, sp, false);
        value |= (uint32_t)snes_cpu_read(s, sp, (uint8_t)(countBus >> 8)) << 8 * i;
    }
    t->sp = sp;
    helper_out(s, slow);
    return value;
}
/* Decimal ADC and SBC. how: C in bit 0, SBC in bit 1, 16 bits in bit 2. Returns the result with
   C in bit 16; V goes to memory. */
static uint32_t bcd(unsigned bits, uint32_t a, uint32_t b, uint32_t carry, bool subtract, uint32_t* v) {
    int32_t r = 0;
    if (subtract) b = ~b & ((1u << bits) - 1);
    for (unsigned shift = 0; shift < bits; shift += 4) {
        int32_t part = (int32_t)((a & (0xFu << shift)) + (b & (0xFu << shift)) + (carry << shift)) + r;
        if (shift == bits - 4) *v = ((~(a ^ b) & (a ^ (uint32_t)part)) >> (bits - 1)) & 1;
        if (subtract) {
            carry = part >= (int32_t)(0x10u << shift);
            if (!carry) part -= (int32_t)(6u << shift);
        } else {
            if (part >= (int32_t)(0xAu << shift)) part += (int32_t)(6u << shift);
            carry = part >= (int32_t)(0x10u << shift);
        }
        r = part & (int32_t)((0x10u << shift) - 1);
    }
    return (uint32_t)r | carry << 16;
}
static uint32_t help_decimal(Snes* s, uint32_t a, uint32_t b, uint32_t how) {
    unsigned bits = how & 4 ? 16 : 8;
    uint32_t mask = (1u << bits) - 1;
    return bcd(bits, a & mask, b & mask, how & 1, how & 2, &s->translated.v);
}
/* At the boundary after a slow access: whether it stops (the budget as the interpreter reads it
   there); if not, the clock counts to the budget from here on. */
static IWRAM_CODE uint32_t help_boundary(Snes* s) {
    SnesTranslated* t = &s->translated;
    int32_t clock = t->cyc + t->budget;
    if (t->stop == 2 || clock >= s->budget) return 1;
    t->stop = 0;
    t->budget = s->budget;
    t->cyc = clock - t->budget;
    return 0;
}

/* A helper's call, through its stub: r0 = s, its other arguments in r1-r3 already; the clock goes
   through memory. */
static void call(Tr* t, unsigned helper) {
    emit(t, branch_word(AL, t->out, g_stubs.call[helper], true));
}

/* ---- the stubs -------------------------------------------------------------------------------- */

static void make_stubs(Tr* t) {
    static const uint32_t kept[] = {RA, RX, RY, NZ, RC};
    static const int32_t where[] = {T(a), T(x), T(y), T(nz), T(c)};
    for (unsigned i = 0; i < HELPERS; i++) {
        g_stubs.call[i] = t->out;
        emit(t, 0xE92D5000); /* push {r12, lr} */
        store_t(t, CYC, T(cyc));
        alu_const(t, SUB, false, R0, ST, (uint32_t)offsetof(Snes, map));
        load_t(t, R12, T(helpers[i]));
        mov(t, LR, R(PC));
        emit(t, 0xE12FFF1C); /* bx r12 */
        load_t(t, CYC, T(cyc));
        emit(t, 0xE8BD9000); /* pop {r12, pc} */
    }
    g_stubs.enter = t->out;
    emit(t, 0xE92D4FF0); /* push {r4-r11, lr} */
    mov(t, ST, R(R0));
    load_t(t, CYC, T(cyc));
    load_t(t, R12, T(budget));
    dp(t, AL, SUB, false, CYC, CYC, R(R12));
    for (unsigned i = 0; i < 5; i++)
        load_t(t, kept[i], where[i]);
    load_t(t, RW, T(wram));
    mov(t, LR, imm(0));
    emit(t, 0xE12FFF11); /* bx r1 */

    g_stubs.exit = t->out;
    load_t(t, R12, T(budget));
    dp(t, AL, ADD, false, CYC, CYC, R(R12));
    store_t(t, CYC, T(cyc));
    for (unsigned i = 0; i < 5; i++)
        store_t(t, kept[i], where[i]);
    store_t(t, R0, T(pc));
    store_t(t, R1, T(how));
    emit(t, 0xE8BD4FF0); /* pop {r4-r11, lr} */
    emit(t, 0xE12FFF1E); /* bx lr */

    for (unsigned how = SNES_EXIT_LEAVE; how <= SNES_EXIT_RESUME; how++) {
        g_stubs.exitAt[how] = t->out;
        ldst(t, true, false, R0, LR, 0);
        mov(t, R1, imm(how));
        branch(t, AL, g_stubs.exit);
    }
    g_stubs.boundary = t->out;
    emit(t, 0xE92D4000); /* push {lr} */
    emit(t, branch_word(AL, t->out, g_stubs.call[H_BOUNDARY], true));
    emit(t, 0xE8BD1000); /* pop {r12} */
    dp(t, AL, CMP, true, 0, R0, imm(0));
    emit(t, 0x159C0000); /* ldrne r0, [r12] */
    dp(t, NE, MOV, false, R1, 0, imm(SNES_EXIT_BOUNDARY));
    branch(t, NE, g_stubs.exit);
    mov(t, LR, imm(0));
    dp(t, AL, ADD, false, PC, R12, imm(4));

    /* The block of key r0 and guard r1: r12 its code, or a miss. */
    uint32_t* table = t->out;
    emit(t, (uint32_t)(uintptr_t)g_blocks);
    uint32_t* misses[3];
#define LOOKUP(n)                                                                                            \
    do {                                                                                                     \
        dp(t, AL, EOR, false, R2, R0, R(R1));                                                                \
        dp(t, AL, EOR, false, R2, R2, reg(R2, LSR, 10));                                                     \
        mov(t, R2, reg(R2, LSL, 22));                                                                        \
        ldst(t, true, false, R3, PC, (int32_t)((uint8_t*)table - (uint8_t*)(t->out + 2)));                   \
        dp(t, AL, ADD, false, R3, R3, reg(R2, LSR, 18));                                                     \
        ldst(t, true, false, R2, R3, 0);                                                                     \
        ldst(t, true, false, R12, R3, 4);                                                                    \
        dp(t, AL, CMP, true, 0, R2, R(R0));                                                                  \
        dp(t, EQ, CMP, true, 0, R12, R(R1));                                                                 \
        misses[n] = branch_later(t, NE);                                                                     \
        ldst(t, true, false, R12, R3, 8);                                                                    \
        dp(t, AL, CMP, true, 0, R12, imm(0));                                                                \
    } while (0)
    g_stubs.dispatch = t->out;
    uint32_t* dispatchAgain = t->out;
    LOOKUP(0);
    misses[2] = branch_later(t, EQ);
    mov(t, LR, imm(0));
    emit(t, 0xE12FFF1C); /* bx r12 */

    g_stubs.link = t->out;
    emit(t, 0xE89E0003); /* ldmia lr, {r0, r1} */
    uint32_t* linkAgain = t->out;
    LOOKUP(1);
    uint32_t* missed = branch_later(t, EQ);
    /* the branch before the key, to the block */
    dp(t, AL, SUB, false, R2, R12, R(LR));
    dp(t, AL, SUB, false, R2, R2, imm(4));
    mov(t, R2, reg(R2, ASR, 2));
    dp(t, AL, BIC, false, R2, R2, imm(0xFF000000));
    dp(t, AL, ORR, false, R2, R2, imm(0xEA000000));
    ldst(t, false, false, R2, LR, -4);
    mov(t, LR, imm(0));
    emit(t, 0xE12FFF1C); /* bx r12 */
#undef LOOKUP
    /* a miss with the guard looks again for the block that runs with any */
    patch(t, misses[0]);
    patch(t, misses[2]);
    dp(t, AL, CMN, true, 0, R1, imm(1));
    dp(t, NE, MVN, false, R1, 0, imm(0));
    branch(t, NE, dispatchAgain);
    uint32_t* miss = branch_later(t, AL);
    patch(t, misses[1]);
    patch(t, missed);
    dp(t, AL, CMN, true, 0, R1, imm(1));
    dp(t, NE, MVN, false, R1, 0, imm(0));
    branch(t, NE, linkAgain);
    patch(t, miss);
    mov(t, R1, imm(SNES_EXIT_MISS));
    branch(t, AL, g_stubs.exit);
}

/* ---- accesses --------------------------------------------------------------------------------- */

static Deferred* defer(Tr* t, uint8_t kind, uint32_t* site) {
    if (t->deferreds == MAX_DEFERRED) {
        t->full = true;
        return &t->deferred[MAX_DEFERRED - 1];
    }
    Deferred* d = &t->deferred[t->deferreds++];
    *d = (Deferred){.kind = kind, .site = site, .bus = t->lastByte};
    return d;
}

static void flush(Tr* t) {
    add_const(t, CYC, CYC, (int32_t)t->pending);
    t->pending = 0;
}
static void io(Tr* t) {
    t->pending += SNES_IO_CYCLES;
}
static uint32_t fetch(Tr* t) {
    uint8_t b = snes_peek(t->s, t->pb | t->pc);
    t->pc = (t->pc + 1) & 0xFFFF;
    t->pending += t->fs;
    t->lastByte = b;
    return b;
}
static uint32_t fetch16(Tr* t) {
    uint32_t lo = fetch(t);
    return lo | fetch(t) << 8;
}
static uint32_t key_at(Tr* t, uint32_t pb, uint32_t pc) {
    return pb | pc | ((t->m8 ? P_M : 0) | (t->x8 ? P_X : 0) | (t->decimal ? P_D : 0)) << 21;
}

/* Memory the access reaches directly, with the bytes left in its region and their speed. */
static const uint8_t* direct(Tr* t, uint32_t addr, bool write, uint32_t* room, uint32_t* cycles) {
    const SnesMap* map = &t->s->map;
    uint32_t page = addr >> SNES_PAGE_BITS;
    uintptr_t p = write ? map->write[page] : map->read[page];
    if (p) {
        *room = 0x8000 - (addr & 0x7FFF);
        *cycles = map->speed[page];
        return (const uint8_t*)(p + addr);
    }
    if (snes_low_wram(addr)) {
        *room = 0x2000 - (addr & 0x1FFF);
        *cycles = 8;
        return t->s->wram + (addr & 0x1FFF);
    }
    return NULL;
}
static bool in_wram(Tr* t, const uint8_t* p) {
    return (uintptr_t)p - (uintptr_t)t->s->wram < SNES_WRAM_SIZE;
}
/* Halfword accesses work on work RAM (EWRAM) and ROM, not on the save memory's 8-bit bus. */
static bool halfword_ok(Tr* t, const uint8_t* p) {
    return !((uintptr_t)p & 1) &&
           (in_wram(t, p) || ((uintptr_t)p >= 0x08000000 && (uintptr_t)p < 0x0E000000));
}
/* A base register and an offset for the host address p: the offset is p's bits in `reach` (a mask of low
   bits, small enough that the access's second byte is in an offset's range too). */
static uint32_t base_for(Tr* t, const uint8_t* p, uint32_t reach, int32_t* offset) {
    if (in_wram(t, p)) {
        uint32_t off = (uint32_t)(p - t->s->wram);
        *offset = (int32_t)(off & reach);
        if (off <= reach) return RW;
        add_const(t, R2, RW, (int32_t)(off & ~reach));
        return R2;
    }
    *offset = (int32_t)((uintptr_t)p & reach);
    mov_const(t, R2, (uint32_t)(uintptr_t)p & ~reach);
    return R2;
}
static void pointer(Tr* t, uint32_t rd, const uint8_t* p) {
    if (in_wram(t, p))
        add_const(t, rd, RW, (int32_t)(p - t->s->wram));
    else
        mov_const(t, rd, (uint32_t)(uintptr_t)p);
}

/* The helper's arguments and call for an access (address in r0), and the lr mark. */
static void call_access(Tr* t, bool write, unsigned n, uint32_t value, bool highFirst, uint32_t wrap,
                        uint8_t bus) {
    if (write) {
        if (n == 1) {
            if (value != R2) mov(t, R2, R(value));
            mov(t, R1, R(R0));
            call(t, H_WRITE8);
        } else {
            mov(t, R3, R(value));
            if (highFirst) dp(t, AL, ORR, false, R3, R3, imm(0x10000));
            mov(t, R1, R(R0));
            mov_const(t, R2, wrap);
            call(t, H_WRITE16);
        }
    } else {
        mov(t, R1, R(R0));
        if (n == 1) {
            mov(t, R2, imm(bus));
            call(t, H_READ8);
        } else {
            mov_const(t, R2, wrap);
            mov(t, R3, imm(bus));
            call(t, H_READ16);
        }
    }
    mov(t, LR, imm(1));
}

/* The bytes at host address p (two from r2 + index when `index`), into r0 or from `value`. */
static void direct_bytes(Tr* t, bool write, unsigned n, uint32_t value, uint32_t base, int32_t off) {
    if (n == 1) {
        ldst(t, !write, true, write ? value : R0, base, off);
    } else if (write) {
        ldst(t, false, true, value, base, off);
        mov(t, R12, reg(value, LSR, 8));
        ldst(t, false, true, R12, base, off + 1);
    } else {
        ldst(t, true, true, R0, base, off);
        ldst(t, true, true, R3, base, off + 1);
        dp(t, AL, ORR, false, R0, R0, reg(R3, LSL, 8));
    }
}

static void access_r0(Tr* t, bool bank0, bool mask, bool write, unsigned n, uint32_t value, bool highFirst,
                      uint32_t wrap);

static void access_const(Tr* t, uint32_t addr, bool write, unsigned n, uint32_t value, bool highFirst,
                         uint32_t wrap) {
    uint32_t room, cycles;
    const uint8_t* p = direct(t, addr, write, &room, &cycles);
    if (p && room >= n) {
        int32_t off;
        if (n == 2 && halfword_ok(t, p)) {
            uint32_t base = base_for(t, p, 0xFF, &off);
            ldst_half(t, !write, write ? value : R0, base, off);
        } else {
            uint32_t base = base_for(t, p, 0x7FF, &off);
            direct_bytes(t, write, n, value, base, off);
        }
        t->pending += cycles * n;
        return;
    }
    flush(t);
    if (write && value == R0) mov(t, R1, R(R0)), value = R1;
    mov_const(t, R0, addr);
    call_access(t, write, n, value, highFirst, wrap, t->lastByte);
    t->slow = true;
}

static void access_indexed(Tr* t, Addr a, bool write, unsigned n, uint32_t value, bool highFirst) {
    uint32_t maxIndex = t->x8 ? 0xFF : 0xFFFF, room, cycles;
    const uint8_t* p = direct(t, a.bank | a.base, write, &room, &cycles);
    if (p && room >= n) {
        uint32_t limit = room - n; /* the largest index the region holds */
        uint32_t* site = NULL;
        if (limit < maxIndex) {
            dp(t, AL, CMP, true, 0, a.index, imm(imm_below(limit + 1)));
            site = branch_later(t, CS);
        }
        pointer(t, R2, p);
        if (n == 1) {
            ldst_reg(t, !write, true, write ? value : R0, R2, a.index, 0);
        } else {
            dp(t, AL, ADD, false, R2, R2, R(a.index));
            direct_bytes(t, write, 2, value, R2, 0);
        }
        if (site) {
            Deferred* d = defer(t, D_ACCESS, site);
            d->access = write ? ACC_WRITE : ACC_READ;
            d->at = AT_INDEXED;
            d->index = a.index;
            d->base = a.base;
            d->bank = a.bank;
            d->wrap = a.wrap;
            d->value = (uint8_t)value;
            d->n = (uint8_t)n;
            d->highFirst = highFirst;
            d->bank0 = a.bank == 0 && a.wrap == 0xFFFF;
            d->pending = t->pending;
            d->fastCost = cycles * n;
            d->back = t->out;
            t->slow = true;
        }
        t->pending += cycles * n;
        return;
    }
    /* the address at run time */
    add_const(t, R0, a.index, (int32_t)a.base);
    if (a.wrap == 0xFFFF) {
        if (a.base + maxIndex > 0xFFFF) mask16(t, R0, R0);
        if (a.bank) alu_const(t, ORR, false, R0, R0, a.bank);
    } else if (a.base + maxIndex > 0xFFFFFF) {
        dp(t, AL, BIC, false, R0, R0, imm(0xFF000000));
    }
    access_r0(t, a.bank == 0 && a.wrap == 0xFFFF, false, write, n, value, highFirst, a.wrap);
}

/* The address in r0 (bank0: a bank 0 address; mask: it may have a 17th bit to drop). */
static void access_r0(Tr* t, bool bank0, bool mask, bool write, unsigned n, uint32_t value, bool highFirst,
                      uint32_t wrap) {
    uint32_t* site;
    uint32_t fastCost;
    if (bank0) {
        if (n == 1) {
            dp(t, AL, CMP, true, 0, R0, imm(0x2000));
            site = branch_later(t, CS);
            ldst_reg(t, !write, true, write ? value : R0, RW, R0, 0);
        } else {
            dp(t, AL, ADD, false, R3, R0, imm(1));
            dp(t, AL, CMP, true, 0, R3, imm(0x2000));
            site = branch_later(t, CS);
            dp(t, AL, ADD, false, R2, RW, R(R0));
            direct_bytes(t, write, 2, value, R2, 0);
        }
        fastCost = 8 * n;
    } else {
        uint32_t page = write ? R3 : R1;
        mov(t, page, reg(R0, LSR, SNES_PAGE_BITS));
        if (write) {
            dp(t, AL, ADD, false, R2, ST, imm(MAP_WRITE));
            ldst_reg(t, true, false, R2, R2, page, 2);
        } else {
            ldst_reg(t, true, false, R2, ST, page, 2);
        }
        dp(t, AL, CMP, true, 0, R2, imm(0));
        if (n == 2) {
            dp(t, NE, MOV, false, R12, 0, reg(R0, LSL, 17));
            dp(t, NE, CMN, true, 0, R12, imm(0x20000)); /* the page's last byte */
        }
        site = branch_later(t, EQ);
        dp(t, AL, ADD, false, R2, R2, R(R0));
        direct_bytes(t, write, n, value, R2, 0);
        dp(t, AL, ADD, false, R2, ST, imm(MAP_SPEED));
        ldst_reg(t, true, true, R3, R2, page, 0);
        dp(t, AL, ADD, false, CYC, CYC, reg(R3, LSL, n == 2));
        fastCost = 0;
    }
    Deferred* d = defer(t, D_ACCESS, site);
    d->access = write ? ACC_WRITE : ACC_READ;
    d->at = mask ? AT_R0_16 : AT_R0;
    d->bank0 = bank0;
    d->wrap = wrap;
    d->value = (uint8_t)value;
    d->n = (uint8_t)n;
    d->highFirst = highFirst;
    d->pending = t->pending;
    d->fastCost = fastCost;
    d->back = t->out;
    t->pending += fastCost;
    t->slow = true;
}

/* Reads n bytes at a into r0, or writes n bytes of `value` (r1, or A, X or Y). */
static void access(Tr* t, Addr a, bool write, unsigned n, uint32_t value, bool highFirst) {
    switch (a.kind) {
    case ADDR_CONST:
        access_const(t, a.base, write, n, value, highFirst, a.wrap);
        break;
    case ADDR_INDEXED:
        access_indexed(t, a, write, n, value, highFirst);
        break;
    default:
        access_r0(t, a.bank0, a.kind == ADDR_R0_16, write, n, value, highFirst, a.wrap);
        break;
    }
}
static void read(Tr* t, Addr a, unsigned n) {
    access(t, a, false, n, R0, false);
}
static void write(Tr* t, Addr a, unsigned n, uint32_t value, bool highFirst) {
    access(t, a, true, n, value, highFirst);
}
static Addr at_const(uint32_t addr, uint32_t wrap) {
    return (Addr){.kind = ADDR_CONST, .base = addr, .wrap = wrap};
}
static Addr at_indexed(uint32_t base, uint32_t index, uint32_t bank, uint32_t wrap) {
    return (Addr){
        .kind = ADDR_INDEXED, .index = (uint8_t)index, .base = base & wrap, .bank = bank, .wrap = wrap};
}

/* The stack: S lives in memory (a halfword, so that storing it wraps it). */
static void push(Tr* t, unsigned n, uint32_t value) {
    ldst_half(t, true, R0, ST, T(sp));
    dp(t, AL, CMP, true, 0, R0, imm(0x2000));
    uint32_t* site = branch_later(t, CS);
    uint32_t* site2 = NULL;
    if (n == 1) {
        ldst_reg(t, false, true, value, RW, R0, 0);
    } else {
        dp(t, AL, SUB, true, R2, R0, imm(1));
        site2 = branch_later(t, MI);
        mov(t, R12, reg(value, LSR, 8));
        ldst_reg(t, false, true, R12, RW, R0, 0);
        ldst_reg(t, false, true, value, RW, R2, 0);
    }
    dp(t, AL, SUB, false, R0, R0, imm(n));
    ldst_half(t, false, R0, ST, T(sp));
    Deferred* d = defer(t, D_ACCESS, site);
    d->site2 = site2;
    d->access = ACC_PUSH;
    d->value = (uint8_t)value;
    d->n = (uint8_t)n;
    d->pending = t->pending;
    d->fastCost = 8 * n;
    d->back = t->out;
    t->pending += 8 * n;
    t->slow = true;
}
/* Pulls n bytes into r0, the first the lowest. */
static void pull(Tr* t, unsigned n) {
    ldst_half(t, true, R0, ST, T(sp));
    dp(t, AL, ADD, false, R1, R0, imm(n));
    dp(t, AL, CMP, true, 0, R1, imm(0x2000));
    uint32_t* site = branch_later(t, CS);
    if (n == 1) {
        ldst_reg(t, true, true, R0, RW, R1, 0);
    } else {
        dp(t, AL, ADD, false, R2, RW, R(R0));
        ldst(t, true, true, R0, R2, 1);
        ldst(t, true, true, R3, R2, 2);
        dp(t, AL, ORR, false, R0, R0, reg(R3, LSL, 8));
        if (n == 3) {
            ldst(t, true, true, R3, R2, 3);
            dp(t, AL, ORR, false, R0, R0, reg(R3, LSL, 16));
        }
    }
    ldst_half(t, false, R1, ST, T(sp));
    Deferred* d = defer(t, D_ACCESS, site);
    d->access = ACC_PULL;
    d->n = (uint8_t)n;
    d->pending = t->pending;
    d->fastCost = 8 * n;
    d->back = t->out;
    t->pending += 8 * n;
    t->slow = true;
}

/* ---- checks and ends -------------------------------------------------------------------------- */

static void exit_to(Tr* t, uint32_t pc, bool pcScratch, unsigned how) {
    if (!pcScratch) {
        emit(t, branch_word(AL, t->out, g_stubs.exitAt[how], true));
        emit(t, pc);
        return;
    }
    load_t(t, R0, T(scratch));
    mov(t, R1, imm(how));
    branch(t, AL, g_stubs.exit);
}

/* The budget check of a jump or a branch taken (how: SNES_EXIT_LEAVE) or of a boundary
   (SNES_EXIT_BOUNDARY): the pending cycles go to r4 and its sign says. */
static void check_budget(Tr* t, uint32_t pc, bool pcScratch, unsigned how) {
    if (t->pending)
        alu_const(t, ADD, true, CYC, CYC, t->pending);
    else
        dp(t, AL, CMP, true, 0, CYC, imm(0));
    t->pending = 0;
    Deferred* d = defer(t, D_EXIT, branch_later(t, GE));
    d->pc = pc;
    d->pcScratch = pcScratch;
    d->how = (uint8_t)how;
}

/* The end of an instruction whose access may have taken a helper: the boundary, which stops when
   the helper says or the budget is reached. */
static void end_check(Tr* t, uint32_t pc, bool pcScratch) {
    if (!t->slow) return;
    t->slow = false;
    dp(t, AL, CMP, true, 0, LR, imm(0));
    Deferred* d = defer(t, D_END, branch_later(t, NE));
    d->back = t->out;
    d->pending = t->pending;
    d->pc = pc;
    d->pcScratch = pcScratch;
}

/* Goes on with the block whose key is in r0 and guard in r1. */
static void dispatch(Tr* t) {
    branch(t, AL, g_stubs.dispatch);
}
/* r1 = the guard the code runs with. */
static void guard_to_r1(Tr* t) {
    if (t->guard != ANY_GUARD) {
        mov_const(t, R1, t->guard);
        return;
    }
    load_t(t, R1, T(d));
    load_t(t, R2, T(db));
    dp(t, AL, ORR, false, R1, R1, R(R2));
}

/* Goes on with the block of `key` (r4 up to date). */
static void transfer(Tr* t, uint32_t key) {
    if (key == t->startKey) {
        branch(t, AL, t->start);
        return;
    }
    const Block* any = &g_blocks[slot(key, ANY_GUARD)];
    if (any->key == key && any->guard == ANY_GUARD && any->code) {
        branch(t, AL, any->code);
        return;
    }
    if (t->guard == ANY_GUARD) {
        /* D and DB as they are now: the block there may depend on them */
        mov_const(t, R0, key);
        guard_to_r1(t);
        dispatch(t);
        return;
    }
    const Block* b = &g_blocks[slot(key, t->guard)];
    if (b->key == key && b->guard == t->guard && b->code) {
        branch(t, AL, b->code);
        return;
    }
    emit(t, branch_word(AL, t->out, g_stubs.link, true));
    emit(t, key);
    emit(t, t->guard);
}

static void emit_deferred(Tr* t, Deferred* d) {
    patch(t, d->site);
    patch(t, d->site2);
    switch (d->kind) {
    case D_EXIT:
        add_const(t, CYC, CYC, (int32_t)d->pending);
        exit_to(t, d->pc, d->pcScratch, d->how);
        break;
    case D_TAKEN: {
        alu_const(t, ADD, true, CYC, CYC, d->pending);
        uint32_t* go = branch_later(t, LT);
        exit_to(t, d->pc & 0xFFFF, false, SNES_EXIT_LEAVE);
        patch(t, go);
        transfer(t, d->pc);
        break;
    }
    case D_END: {
        add_const(t, CYC, CYC, (int32_t)d->pending);
        if (!d->pcScratch) {
            emit(t, branch_word(AL, t->out, g_stubs.boundary, true));
            emit(t, d->pc);
            add_const(t, CYC, CYC, -(int32_t)d->pending);
            branch(t, AL, d->back);
            break;
        }
        call(t, H_BOUNDARY);
        dp(t, AL, CMP, true, 0, R0, imm(0));
        uint32_t* go = branch_later(t, EQ);
        exit_to(t, d->pc, d->pcScratch, SNES_EXIT_BOUNDARY);
        patch(t, go);
        add_const(t, CYC, CYC, -(int32_t)d->pending);
        mov(t, LR, imm(0));
        branch(t, AL, d->back);
        break;
    }
    default:
        if (d->access == ACC_PUSH || d->access == ACC_PULL) {
            add_const(t, CYC, CYC, (int32_t)d->pending);
            if (d->access == ACC_PUSH) {
                if (d->value != R1) mov(t, R1, R(d->value));
                mov(t, R2, imm(d->n));
                call(t, H_PUSH);
            } else {
                mov_const(t, R1, d->n | (uint32_t)d->bus << 8);
                call(t, H_PULL);
            }
        } else {
            bool write = d->access == ACC_WRITE;
            if (d->at == AT_INDEXED) {
                add_const(t, R0, d->index, (int32_t)d->base);
                if (d->wrap == 0xFFFF) {
                    mask16(t, R0, R0);
                    if (d->bank) alu_const(t, ORR, false, R0, R0, d->bank);
                } else {
                    dp(t, AL, BIC, false, R0, R0, imm(0xFF000000));
                }
            } else if (d->at == AT_R0_16) {
                mask16(t, R0, R0);
            }
            if (d->at == AT_R0 && !d->bank0) {
                /* work RAM's low mirror, in banks with bit 6 clear */
                dp(t, AL, TST, true, 0, R0, imm(0x400000));
                dp(t, EQ, TST, true, 0, R0, imm(0xE000));
                if (d->n == 2) {
                    dp(t, EQ, ADD, false, R3, R0, imm(1));
                    dp(t, EQ, TST, true, 0, R3, imm(0xE000));
                }
                uint32_t* helper = branch_later(t, NE);
                mov(t, R3, reg(R0, LSL, 19));
                mov(t, R3, reg(R3, LSR, 19));
                dp(t, AL, ADD, false, R2, RW, R(R3));
                direct_bytes(t, write, d->n, d->value, R2, 0);
                dp(t, AL, ADD, false, CYC, CYC, imm(8u * d->n));
                branch(t, AL, d->back);
                patch(t, helper);
            }
            add_const(t, CYC, CYC, (int32_t)d->pending);
            call_access(t, write, d->n, d->value, d->highFirst, d->wrap, d->bus);
        }
        add_const(t, CYC, CYC, -(int32_t)(d->pending + d->fastCost));
        mov(t, LR, imm(1));
        branch(t, AL, d->back);
        break;
    }
}

/* ---- addressing modes ------------------------------------------------------------------------- */

enum {
    M_IMM,
    M_DP,
    M_DPX,
    M_DPY,
    M_ABS,
    M_ABSX,
    M_ABSY,
    M_LONG,
    M_LONGX,
    M_DPI,
    M_DPXI,
    M_DPIY,
    M_DPIL,
    M_DPILY,
    M_SR,
    M_SRIY
};

static uint32_t index_reg(unsigned mode) {
    return mode == M_DPY || mode == M_ABSY ? RY : RX;
}

/* r0 = the bytes at the addresses, the first the lowest: two or three reads. */
static void read_pointer(Tr* t, const Addr* bytes, unsigned n) {
    for (unsigned i = 0; i < n; i++) {
        read(t, bytes[i], 1);
        if (i) {
            load_t(t, R1, T(scratch));
            dp(t, AL, ORR, false, R0, R1, reg(R0, LSL, 8 * i));
        }
        if (i + 1 < n) store_t(t, R0, T(scratch));
    }
}
/* D and DB << 16 as the block's guard has them: the code depends on them. */
static uint32_t dpage(Tr* t) {
    t->usesGuard = true;
    return t->d;
}
static uint32_t dbank(Tr* t) {
    t->usesGuard = true;
    return t->db;
}

/* The direct page's extra cycle when D's low byte is not zero. */
static void dp_penalty(Tr* t) {
    if (dpage(t) & 0xFF) io(t);
}
/* A read's extra cycle of an indexed mode: with 16-bit index registers, or when the page changes
   (the base's low byte in r3 when not known). */
static void read_penalty_const(Tr* t, uint32_t base, uint32_t index) {
    if (!t->x8) {
        io(t);
    } else if (base & 0xFF) {
        dp(t, AL, ADD, false, R3, index, imm(base & 0xFF));
        dp(t, AL, CMP, true, 0, R3, imm(0x100));
        dp(t, CS, ADD, false, CYC, CYC, imm(SNES_IO_CYCLES));
    }
}

/* The effective address of an operand (write: a store's penalties). */
static Addr effective(Tr* t, unsigned mode, bool write) {
    switch (mode) {
    case M_DP: {
        uint32_t o = fetch(t);
        dp_penalty(t);
        return at_const((dpage(t) + o) & 0xFFFF, 0xFFFF);
    }
    case M_DPX:
    case M_DPY: {
        uint32_t o = fetch(t);
        dp_penalty(t);
        io(t);
        return at_indexed(dpage(t) + o, index_reg(mode), 0, 0xFFFF);
    }
    case M_ABS:
        return at_const(dbank(t) | fetch16(t), 0xFFFFFF);
    case M_ABSX:
    case M_ABSY: {
        uint32_t base = dbank(t) | fetch16(t);
        if (write)
            io(t);
        else
            read_penalty_const(t, base, index_reg(mode));
        return at_indexed(base, index_reg(mode), 0, 0xFFFFFF);
    }
    case M_LONG: {
        uint32_t lo = fetch16(t);
        return at_const(lo | fetch(t) << 16, 0xFFFFFF);
    }
    case M_LONGX: {
        uint32_t lo = fetch16(t);
        return at_indexed(lo | fetch(t) << 16, RX, 0, 0xFFFFFF);
    }
    case M_DPI:
    case M_DPIY:
    case M_DPIL:
    case M_DPILY: {
        uint32_t o = fetch(t);
        dp_penalty(t);
        bool isLong = mode == M_DPIL || mode == M_DPILY;
        Addr bytes[3] = {at_const((dpage(t) + o) & 0xFFFF, 0xFFFF),
                         at_const((dpage(t) + o + 1) & 0xFFFF, 0xFFFF),
                         at_const((dpage(t) + o + 2) & 0xFFFF, 0xFFFF)};
        read_pointer(t, bytes, isLong ? 3 : 2);
        if (!isLong && dbank(t)) alu_const(t, ORR, false, R0, R0, dbank(t));
        if (mode == M_DPIY) {
            if (write || !t->x8) {
                io(t);
            } else {
                dp(t, AL, AND, false, R3, R0, imm(0xFF));
                dp(t, AL, ADD, false, R3, R3, R(RY));
                dp(t, AL, CMP, true, 0, R3, imm(0x100));
                dp(t, CS, ADD, false, CYC, CYC, imm(SNES_IO_CYCLES));
            }
        }
        if (mode == M_DPIY || mode == M_DPILY) {
            dp(t, AL, ADD, false, R0, R0, R(RY));
            if (isLong || dbank(t) == 0xFF0000) dp(t, AL, BIC, false, R0, R0, imm(0xFF000000));
        }
        return (Addr){.kind = ADDR_R0, .bank0 = mode == M_DPI && dbank(t) == 0, .wrap = 0xFFFFFF};
    }
    case M_DPXI: {
        uint32_t o = fetch(t);
        dp_penalty(t);
        io(t);
        Addr bytes[2] = {at_indexed(dpage(t) + o, RX, 0, 0xFFFF),
                         at_indexed(dpage(t) + o + 1, RX, 0, 0xFFFF)};
        read_pointer(t, bytes, 2);
        if (dbank(t)) alu_const(t, ORR, false, R0, R0, dbank(t));
        return (Addr){.kind = ADDR_R0, .bank0 = dbank(t) == 0, .wrap = 0xFFFFFF};
    }
    case M_SR: {
        uint32_t o = fetch(t);
        io(t);
        ldst_half(t, true, R0, ST, T(sp));
        dp(t, AL, ADD, false, R0, R0, imm(o));
        return (Addr){.kind = ADDR_R0_16, .bank0 = true, .wrap = 0xFFFF};
    }
    default: { /* M_SRIY */
        uint32_t o = fetch(t);
        io(t);
        ldst_half(t, true, R0, ST, T(sp));
        dp(t, AL, ADD, false, R0, R0, imm(o));
        read(t, (Addr){.kind = ADDR_R0_16, .bank0 = true, .wrap = 0xFFFF}, 1);
        store_t(t, R0, T(scratch));
        ldst_half(t, true, R0, ST, T(sp));
        dp(t, AL, ADD, false, R0, R0, imm(o + 1));
        read(t, (Addr){.kind = ADDR_R0_16, .bank0 = true, .wrap = 0xFFFF}, 1);
        load_t(t, R1, T(scratch));
        dp(t, AL, ORR, false, R0, R1, reg(R0, LSL, 8));
        io(t);
        if (dbank(t)) alu_const(t, ORR, false, R0, R0, dbank(t));
        dp(t, AL, ADD, false, R0, R0, R(RY));
        if (dbank(t) == 0xFF0000) dp(t, AL, BIC, false, R0, R0, imm(0xFF000000));
        return (Addr){.kind = ADDR_R0, .wrap = 0xFFFFFF};
    }
    }
}

/* An operand of n bytes: immediate, or read from memory into r0. */
static Operand operand(Tr* t, unsigned mode, unsigned n) {
    if (mode == M_IMM) return (Operand){true, n == 1 ? fetch(t) : fetch16(t)};
    read(t, effective(t, mode, false), n);
    return (Operand){false, 0};
}
/* The operand as an ARM operand: an immediate when it fits, else r0. */
static uint32_t op2(Tr* t, Operand o) {
    if (o.constant) {
        if (imm(o.k) != IMM_NONE) return imm(o.k);
        mov_const(t, R0, o.k);
    }
    return R(R0);
}

/* ---- operations ------------------------------------------------------------------------------- */

static void nz_of(Tr* t, bool wide, uint32_t rn) {
    mov(t, NZ, wide ? R(rn) : reg(rn, LSL, 8));
}
/* A = r0 (at most the width's mask), N and Z from it. */
static void set_a(Tr* t, uint32_t rn) {
    if (t->m8) {
        dp(t, AL, BIC, false, RA, RA, imm(0xFF));
        dp(t, AL, ORR, false, RA, RA, R(rn));
    } else {
        mov(t, RA, R(rn));
    }
    nz_of(t, !t->m8, rn);
}
static void mask_to(Tr* t, bool wide, uint32_t rd) {
    if (wide)
        mask16(t, rd, rd);
    else
        dp(t, AL, AND, false, rd, rd, imm(0xFF));
}
/* C and N/Z of a comparison of rn with the operand. */
static void compare(Tr* t, bool wide, uint32_t rn, uint32_t operand2) {
    dp(t, AL, SUB, true, R1, rn, operand2);
    dp(t, CS, MOV, false, RC, 0, imm(1));
    dp(t, CC, MOV, false, RC, 0, imm(0));
    if (wide) {
        mov(t, NZ, reg(R1, LSL, 16));
        mov(t, NZ, reg(NZ, LSR, 16));
    } else {
        dp(t, AL, AND, false, R1, R1, imm(0xFF));
        mov(t, NZ, reg(R1, LSL, 8));
    }
}
/* Binary ADC of the operand (SBC adds its complement). */
static void add_with_carry(Tr* t, Operand o, bool subtract) {
    bool wide = !t->m8;
    uint32_t mask = wide ? 0xFFFF : 0xFF;
    if (t->decimal) {
        if (o.constant)
            mov_const(t, R2, o.k);
        else
            mov(t, R2, R(R0));
        mov(t, R1, R(RA));
        dp(t, AL, ORR, false, R3, RC, imm((subtract ? 2u : 0) | (wide ? 4u : 0)));
        call(t, H_DECIMAL);
        mov(t, RC, reg(R0, LSR, 16));
        mask_to(t, wide, R0);
        set_a(t, R0);
        return;
    }
    if (subtract) {
        if (o.constant) {
            o.k ^= mask;
        } else {
            dp(t, AL, EOR, false, R0, R0, imm(0xFF));
            if (wide) dp(t, AL, EOR, false, R0, R0, imm(0xFF00));
        }
    }
    uint32_t b = op2(t, o), a = RA;
    if (!wide) {
        dp(t, AL, AND, false, R1, RA, imm(0xFF));
        a = R1;
    }
    dp(t, AL, ADD, false, R2, a, b);
    dp(t, AL, ADD, false, R2, R2, R(RC));
    mov(t, RC, reg(R2, LSR, wide ? 16 : 8));
    dp(t, AL, EOR, false, R3, a, R(R2));
    dp(t, AL, EOR, false, R12, a, b);
    dp(t, AL, BIC, false, R3, R3, R(R12));
    mov(t, R3, reg(R3, LSR, wide ? 15 : 7));
    dp(t, AL, AND, false, R3, R3, imm(1));
    store_t(t, R3, T(v));
    mask_to(t, wide, R2);
    set_a(t, R2);
}

/* The main group: ORA AND EOR ADC STA LDA CMP SBC. */
static void group1(Tr* t, unsigned op, unsigned mode) {
    unsigned n = t->m8 ? 1 : 2;
    bool wide = !t->m8;
    if (op == 4) {
        write(t, effective(t, mode, true), n, RA, false);
        return;
    }
    Operand o = operand(t, mode, n);
    switch (op) {
    case 0: /* ORA */
        dp(t, AL, ORR, false, RA, RA, op2(t, o));
        break;
    case 1: /* AND */
        if (wide) {
            dp(t, AL, AND, false, RA, RA, op2(t, o));
        } else if (o.constant) {
            dp(t, AL, BIC, false, RA, RA, imm(~o.k & 0xFF));
        } else {
            dp(t, AL, ORR, false, R0, R0, imm(0xFF00));
            dp(t, AL, AND, false, RA, RA, R(R0));
        }
        break;
    case 2: /* EOR */
        dp(t, AL, EOR, false, RA, RA, op2(t, o));
        break;
    case 3: /* ADC */
    case 7: /* SBC */
        add_with_carry(t, o, op == 7);
        return;
    case 5: /* LDA */
        if (o.constant) mov_const(t, R0, o.k);
        set_a(t, R0);
        return;
    default: { /* CMP */
        uint32_t b = op2(t, o);
        if (wide) {
            compare(t, true, RA, b);
        } else {
            dp(t, AL, AND, false, R2, RA, imm(0xFF));
            compare(t, false, R2, b);
        }
        return;
    }
    }
    if (wide) {
        mov(t, NZ, R(RA));
    } else {
        dp(t, AL, AND, false, R1, RA, imm(0xFF));
        mov(t, NZ, reg(R1, LSL, 8));
    }
}

enum { OP_ASL, OP_LSR, OP_ROL, OP_ROR, OP_INC, OP_DEC, OP_TSB, OP_TRB };
/* r0 = the operation on src (at most the width's mask), C as it says. */
static void modify(Tr* t, unsigned op, bool wide, uint32_t src) {
    unsigned bits = wide ? 16 : 8;
    switch (op) {
    case OP_ASL:
        mov(t, RC, reg(src, LSR, bits - 1));
        mov(t, R0, reg(src, LSL, 1));
        mask_to(t, wide, R0);
        break;
    case OP_LSR:
        dp(t, AL, AND, false, RC, src, imm(1));
        mov(t, R0, reg(src, LSR, 1));
        break;
    case OP_ROL:
        mov(t, R2, reg(src, LSL, 1));
        dp(t, AL, ORR, false, R2, R2, R(RC));
        mov(t, RC, reg(src, LSR, bits - 1));
        mov(t, R0, R(R2));
        mask_to(t, wide, R0);
        break;
    case OP_ROR:
        mov(t, R2, reg(src, LSR, 1));
        dp(t, AL, ORR, false, R2, R2, reg(RC, LSL, bits - 1));
        dp(t, AL, AND, false, RC, src, imm(1));
        mov(t, R0, R(R2));
        break;
    case OP_INC:
        dp(t, AL, ADD, false, R0, src, imm(1));
        mask_to(t, wide, R0);
        break;
    default:
        dp(t, AL, SUB, false, R0, src, imm(1));
        mask_to(t, wide, R0);
        break;
    }
}
/* Z from A AND r0, N kept as the TSB/TRB and BIT #imm forms keep it (the interpreter's form). */
static void test_bits(Tr* t, uint32_t operand2) {
    dp(t, AL, TST, true, 0, NZ, imm(0x18000));
    dp(t, NE, MOV, false, NZ, 0, imm(0x10000));
    dp(t, EQ, MOV, false, NZ, 0, imm(0));
    dp(t, AL, TST, true, 0, RA, operand2);
    dp(t, NE, ORR, false, NZ, NZ, imm(1));
}
static void rmw(Tr* t, unsigned op, unsigned mode) {
    bool wide = !t->m8;
    unsigned n = wide ? 2 : 1;
    Addr a = effective(t, mode, true);
    read(t, a, n);
    io(t);
    if (op == OP_TSB || op == OP_TRB) {
        test_bits(t, R(R0));
        if (op == OP_TSB) {
            dp(t, AL, ORR, false, R1, R0, R(RA));
            if (!wide) dp(t, AL, AND, false, R1, R1, imm(0xFF));
        } else {
            dp(t, AL, BIC, false, R1, R0, R(RA));
        }
    } else {
        modify(t, op, wide, R0);
        nz_of(t, wide, R0);
        mov(t, R1, R(R0));
    }
    write(t, a, n, R1, true);
}
/* The accumulator's shifts, INC and DEC. */
static void modify_a(Tr* t, unsigned op) {
    io(t);
    uint32_t src = RA;
    if (t->m8) {
        dp(t, AL, AND, false, R1, RA, imm(0xFF));
        src = R1;
    }
    modify(t, op, !t->m8, src);
    set_a(t, R0);
}
static void bit(Tr* t, unsigned mode) {
    bool wide = !t->m8;
    if (mode == M_IMM) {
        Operand o = operand(t, mode, wide ? 2 : 1);
        test_bits(t, op2(t, o));
        return;
    }
    read(t, effective(t, mode, false), wide ? 2 : 1);
    dp(t, AL, TST, true, 0, R0, imm(wide ? 0x8000 : 0x80));
    dp(t, NE, MOV, false, NZ, 0, imm(0x10000));
    dp(t, EQ, MOV, false, NZ, 0, imm(0));
    dp(t, AL, TST, true, 0, RA, R(R0));
    dp(t, NE, ORR, false, NZ, NZ, imm(1));
    mov(t, R1, reg(R0, LSR, wide ? 14 : 6));
    dp(t, AL, AND, false, R1, R1, imm(1));
    store_t(t, R1, T(v));
}

/* Loads, stores and comparisons of X and Y. */
static void load_index(Tr* t, uint32_t rd, unsigned mode) {
    Operand o = operand(t, mode, t->x8 ? 1 : 2);
    if (o.constant) mov_const(t, R0, o.k);
    mov(t, rd, R(R0));
    nz_of(t, !t->x8, rd);
}
static void compare_index(Tr* t, uint32_t rn, unsigned mode) {
    Operand o = operand(t, mode, t->x8 ? 1 : 2);
    compare(t, !t->x8, rn, op2(t, o));
}
static void step_index(Tr* t, uint32_t rd, bool up) {
    io(t);
    dp(t, AL, up ? ADD : SUB, false, rd, rd, imm(1));
    mask_to(t, !t->x8, rd);
    nz_of(t, !t->x8, rd);
}
/* rd = rn masked to the width, N and Z from it. */
static void transfer_reg(Tr* t, uint32_t rd, uint32_t rn, bool wide) {
    io(t);
    if (wide)
        mov(t, rd, R(rn));
    else
        dp(t, AL, AND, false, rd, rn, imm(0xFF));
    nz_of(t, wide, rd);
}

/* P packed into r1 (N, V, M, X, D, I, Z, C). */
static void pack_p(Tr* t) {
    load_t(t, R1, T(pf));
    dp(t, AL, ORR, false, R1, R1, R(RC));
    load_t(t, R2, T(v));
    dp(t, AL, ORR, false, R1, R1, reg(R2, LSL, 6));
    dp(t, AL, TST, true, 0, NZ, imm(0x18000));
    dp(t, NE, ORR, false, R1, R1, imm(P_N));
    mov(t, R2, reg(NZ, LSL, 16));
    dp(t, AL, CMP, true, 0, R2, imm(0));
    dp(t, EQ, ORR, false, R1, R1, imm(P_Z));
}

/* REP and SEP (never on I): the flags as known here change, N and Z at run time. */
static void rep_sep(Tr* t, bool set) {
    uint32_t m = fetch(t);
    io(t);
    if (m & P_C) mov(t, RC, imm(set));
    if (m & P_V) {
        mov(t, R0, imm(set));
        store_t(t, R0, T(v));
    }
    if (m & (P_N | P_Z)) {
        pack_p(t);
        dp(t, AL, set ? ORR : BIC, false, R1, R1, imm(m & (P_N | P_Z)));
        dp(t, AL, AND, false, R2, R1, imm(P_N));
        mov(t, NZ, reg(R2, LSL, 9));
        dp(t, AL, TST, true, 0, R1, imm(P_Z));
        dp(t, EQ, ORR, false, NZ, NZ, imm(1));
    }
    if (m & (P_M | P_X | P_D)) {
        load_t(t, R0, T(pf));
        dp(t, AL, set ? ORR : BIC, false, R0, R0, imm(m & (P_M | P_X | P_D)));
        store_t(t, R0, T(pf));
        bool x8 = t->x8;
        if (m & P_M) t->m8 = set;
        if (m & P_X) t->x8 = set;
        if (m & P_D) t->decimal = set;
        if (t->x8 && !x8) {
            dp(t, AL, AND, false, RX, RX, imm(0xFF));
            dp(t, AL, AND, false, RY, RY, imm(0xFF));
        }
    }
    /* the interpreter goes to the boundary after a change of P */
    check_budget(t, t->pc, false, SNES_EXIT_BOUNDARY);
}

/* A taken branch or a jump to pc in bank pb: the budget, then the block there. */
static void jump(Tr* t, uint32_t pb, uint32_t pc) {
    check_budget(t, pc, false, SNES_EXIT_LEAVE);
    end_check(t, pc, false);
    transfer(t, key_at(t, pb, pc));
    t->ended = true;
}
/* A jump to the address in r0 (with its bank when `far`), through the dispatcher. */
static void jump_r0(Tr* t, bool far) {
    store_t(t, R0, T(scratch));
    check_budget(t, 0, true, SNES_EXIT_LEAVE);
    end_check(t, 0, true);
    load_t(t, R0, T(scratch));
    uint32_t high = key_at(t, far ? 0 : t->pb, 0);
    if (high) alu_const(t, ORR, false, R0, R0, high);
    guard_to_r1(t);
    dispatch(t);
    t->ended = true;
}
/* Goes on with the next instruction in another block, its guard in r1. */
static void next_with_guard(Tr* t) {
    end_check(t, t->pc, false);
    flush(t);
    mov_const(t, R0, key_at(t, t->pb, t->pc));
    dispatch(t);
    t->ended = true;
}

static void conditional(Tr* t, uint32_t op) {
    int32_t r = (int8_t)fetch(t);
    uint32_t target = (t->pc + (uint32_t)r) & 0xFFFF, taken;
    switch (op) {
    case 0x10:
    case 0x30:
        dp(t, AL, TST, true, 0, NZ, imm(0x18000));
        taken = op == 0x10 ? EQ : NE;
        break;
    case 0x50:
    case 0x70:
        load_t(t, R0, T(v));
        dp(t, AL, CMP, true, 0, R0, imm(0));
        taken = op == 0x50 ? EQ : NE;
        break;
    case 0x90:
    case 0xB0:
        dp(t, AL, CMP, true, 0, RC, imm(0));
        taken = op == 0x90 ? EQ : NE;
        break;
    default:
        dp(t, AL, MOV, true, R0, 0, reg(NZ, LSL, 16));
        taken = op == 0xD0 ? NE : EQ;
        break;
    }
    Deferred* d = defer(t, D_TAKEN, branch_later(t, taken));
    d->pc = key_at(t, t->pb, target);
    d->pending = t->pending + SNES_IO_CYCLES;
}

/* Whether the translator takes the instruction at pc (op its first byte). */
static bool translatable(Tr* t, uint32_t op) {
    switch (op) {
    case 0x00: /* BRK */
    case 0x02: /* COP */
    case 0x28: /* PLP */
    case 0x40: /* RTI */
    case 0x44: /* MVP */
    case 0x54: /* MVN */
    case 0x58: /* CLI */
    case 0x78: /* SEI */
    case 0xCB: /* WAI */
    case 0xDB: /* STP */
    case 0xFB: /* XCE */
        return false;
    case 0xC2: /* REP */
    case 0xE2: /* SEP */
        return !(snes_peek(t->s, t->pb | ((t->pc + 1) & 0xFFFF)) & P_I);
    default:
        return true;
    }
}

/* The main group's addressing mode by the opcode's low five bits, plus one (0: not in the group). */
static const uint8_t kGroup1Modes[32] = {
    [0x01] = M_DPXI + 1, [0x03] = M_SR + 1,   [0x05] = M_DP + 1,   [0x07] = M_DPIL + 1,
    [0x09] = M_IMM + 1,  [0x0D] = M_ABS + 1,  [0x0F] = M_LONG + 1, [0x11] = M_DPIY + 1,
    [0x12] = M_DPI + 1,  [0x13] = M_SRIY + 1, [0x15] = M_DPX + 1,  [0x17] = M_DPILY + 1,
    [0x19] = M_ABSY + 1, [0x1D] = M_ABSX + 1, [0x1F] = M_LONGX + 1};

static void instruction(Tr* t, uint32_t op) {
    fetch(t);
    uint32_t mx = t->x8 ? 1 : 2;
    if (kGroup1Modes[op & 0x1F] && op != 0x89) {
        group1(t, op >> 5, kGroup1Modes[op & 0x1F] - 1u);
        return;
    }
    switch (op) {
    /* read-modify-write */
    case 0x06:
        rmw(t, OP_ASL, M_DP);
        break;
    case 0x0E:
        rmw(t, OP_ASL, M_ABS);
        break;
    case 0x16:
        rmw(t, OP_ASL, M_DPX);
        break;
    case 0x1E:
        rmw(t, OP_ASL, M_ABSX);
        break;
    case 0x46:
        rmw(t, OP_LSR, M_DP);
        break;
    case 0x4E:
        rmw(t, OP_LSR, M_ABS);
        break;
    case 0x56:
        rmw(t, OP_LSR, M_DPX);
        break;
    case 0x5E:
        rmw(t, OP_LSR, M_ABSX);
        break;
    case 0x26:
        rmw(t, OP_ROL, M_DP);
        break;
    case 0x2E:
        rmw(t, OP_ROL, M_ABS);
        break;
    case 0x36:
        rmw(t, OP_ROL, M_DPX);
        break;
    case 0x3E:
        rmw(t, OP_ROL, M_ABSX);
        break;
    case 0x66:
        rmw(t, OP_ROR, M_DP);
        break;
    case 0x6E:
        rmw(t, OP_ROR, M_ABS);
        break;
    case 0x76:
        rmw(t, OP_ROR, M_DPX);
        break;
    case 0x7E:
        rmw(t, OP_ROR, M_ABSX);
        break;
    case 0xE6:
        rmw(t, OP_INC, M_DP);
        break;
    case 0xEE:
        rmw(t, OP_INC, M_ABS);
        break;
    case 0xF6:
        rmw(t, OP_INC, M_DPX);
        break;
    case 0xFE:
        rmw(t, OP_INC, M_ABSX);
        break;
    case 0xC6:
        rmw(t, OP_DEC, M_DP);
        break;
    case 0xCE:
        rmw(t, OP_DEC, M_ABS);
        break;
    case 0xD6:
        rmw(t, OP_DEC, M_DPX);
        break;
    case 0xDE:
        rmw(t, OP_DEC, M_ABSX);
        break;
    case 0x04:
        rmw(t, OP_TSB, M_DP);
        break;
    case 0x0C:
        rmw(t, OP_TSB, M_ABS);
        break;
    case 0x14:
        rmw(t, OP_TRB, M_DP);
        break;
    case 0x1C:
        rmw(t, OP_TRB, M_ABS);
        break;
    case 0x0A:
        modify_a(t, OP_ASL);
        break;
    case 0x4A:
        modify_a(t, OP_LSR);
        break;
    case 0x2A:
        modify_a(t, OP_ROL);
        break;
    case 0x6A:
        modify_a(t, OP_ROR);
        break;
    case 0x1A:
        modify_a(t, OP_INC);
        break;
    case 0x3A:
        modify_a(t, OP_DEC);
        break;
    /* BIT and STZ */
    case 0x89:
        bit(t, M_IMM);
        break;
    case 0x24:
        bit(t, M_DP);
        break;
    case 0x2C:
        bit(t, M_ABS);
        break;
    case 0x34:
        bit(t, M_DPX);
        break;
    case 0x3C:
        bit(t, M_ABSX);
        break;
    case 0x64:
    case 0x74:
    case 0x9C:
    case 0x9E: {
        Addr a = effective(t, op == 0x64 ? M_DP : op == 0x74 ? M_DPX : op == 0x9C ? M_ABS : M_ABSX, true);
        mov(t, R1, imm(0));
        write(t, a, t->m8 ? 1 : 2, R1, false);
        break;
    }
    /* X and Y */
    case 0xA2:
        load_index(t, RX, M_IMM);
        break;
    case 0xA6:
        load_index(t, RX, M_DP);
        break;
    case 0xB6:
        load_index(t, RX, M_DPY);
        break;
    case 0xAE:
        load_index(t, RX, M_ABS);
        break;
    case 0xBE:
        load_index(t, RX, M_ABSY);
        break;
    case 0xA0:
        load_index(t, RY, M_IMM);
        break;
    case 0xA4:
        load_index(t, RY, M_DP);
        break;
    case 0xB4:
        load_index(t, RY, M_DPX);
        break;
    case 0xAC:
        load_index(t, RY, M_ABS);
        break;
    case 0xBC:
        load_index(t, RY, M_ABSX);
        break;
    case 0x86:
        write(t, effective(t, M_DP, true), mx, RX, false);
        break;
    case 0x96:
        write(t, effective(t, M_DPY, true), mx, RX, false);
        break;
    case 0x8E:
        write(t, effective(t, M_ABS, true), mx, RX, false);
        break;
    case 0x84:
        write(t, effective(t, M_DP, true), mx, RY, false);
        break;
    case 0x94:
        write(t, effective(t, M_DPX, true), mx, RY, false);
        break;
    case 0x8C:
        write(t, effective(t, M_ABS, true), mx, RY, false);
        break;
    case 0xE0:
        compare_index(t, RX, M_IMM);
        break;
    case 0xE4:
        compare_index(t, RX, M_DP);
        break;
    case 0xEC:
        compare_index(t, RX, M_ABS);
        break;
    case 0xC0:
        compare_index(t, RY, M_IMM);
        break;
    case 0xC4:
        compare_index(t, RY, M_DP);
        break;
    case 0xCC:
        compare_index(t, RY, M_ABS);
        break;
    case 0xE8:
        step_index(t, RX, true);
        break;
    case 0xCA:
        step_index(t, RX, false);
        break;
    case 0xC8:
        step_index(t, RY, true);
        break;
    case 0x88:
        step_index(t, RY, false);
        break;
    case 0xAA:
        transfer_reg(t, RX, RA, !t->x8);
        break;
    case 0xA8:
        transfer_reg(t, RY, RA, !t->x8);
        break;
    case 0x8A:
        transfer_reg(t, R0, RX, !t->m8), set_a(t, R0);
        break;
    case 0x98:
        transfer_reg(t, R0, RY, !t->m8), set_a(t, R0);
        break;
    case 0x9B:
        transfer_reg(t, RY, RX, !t->x8);
        break;
    case 0xBB:
        transfer_reg(t, RX, RY, !t->x8);
        break;
    case 0xBA:
        ldst_half(t, true, R0, ST, T(sp));
        transfer_reg(t, RX, R0, !t->x8);
        break;
    case 0x9A: /* TXS */
        io(t);
        ldst_half(t, false, RX, ST, T(sp));
        break;
    case 0x1B: /* TCS */
        io(t);
        ldst_half(t, false, RA, ST, T(sp));
        break;
    case 0x3B: /* TSC */
        io(t);
        ldst_half(t, true, RA, ST, T(sp));
        mov(t, NZ, R(RA));
        break;
    case 0x7B: /* TDC */
        io(t);
        load_t(t, RA, T(d));
        mov(t, NZ, R(RA));
        break;
    case 0x5B: /* TCD */
        io(t);
        store_t(t, RA, T(d));
        mov(t, NZ, R(RA));
        end_check(t, t->pc, false);
        load_t(t, R1, T(db));
        dp(t, AL, ORR, false, R1, R1, R(RA));
        next_with_guard(t);
        break;
    case 0xEB: /* XBA */
        io(t);
        io(t);
        mov(t, R0, reg(RA, LSR, 8));
        dp(t, AL, AND, false, R1, RA, imm(0xFF));
        dp(t, AL, ORR, false, RA, R0, reg(R1, LSL, 8));
        mov(t, NZ, reg(R0, LSL, 8));
        break;
    /* flags */
    case 0x18:
        io(t), mov(t, RC, imm(0));
        break;
    case 0x38:
        io(t), mov(t, RC, imm(1));
        break;
    case 0xB8:
        io(t);
        mov(t, R0, imm(0));
        store_t(t, R0, T(v));
        break;
    case 0xD8:
    case 0xF8:
        io(t);
        load_t(t, R0, T(pf));
        dp(t, AL, op == 0xF8 ? ORR : BIC, false, R0, R0, imm(P_D));
        store_t(t, R0, T(pf));
        t->decimal = op == 0xF8;
        break;
    case 0xC2:
        rep_sep(t, false);
        break;
    case 0xE2:
        rep_sep(t, true);
        break;
    case 0xEA:
        io(t);
        break;
    case 0x42:
        fetch(t);
        break; /* WDM */
    /* the stack */
    case 0x48:
        io(t), push(t, t->m8 ? 1 : 2, RA);
        break;
    case 0xDA:
        io(t), push(t, mx, RX);
        break;
    case 0x5A:
        io(t), push(t, mx, RY);
        break;
    case 0x68:
        io(t), io(t);
        pull(t, t->m8 ? 1 : 2);
        set_a(t, R0);
        break;
    case 0xFA:
    case 0x7A: {
        uint32_t rd = op == 0xFA ? RX : RY;
        io(t), io(t);
        pull(t, mx);
        mov(t, rd, R(R0));
        nz_of(t, !t->x8, rd);
        break;
    }
    case 0x08: /* PHP */
        io(t);
        pack_p(t);
        push(t, 1, R1);
        break;
    case 0x8B: /* PHB */
    case 0x4B: /* PHK */
        io(t);
        if (op == 0x8B) {
            load_t(t, R1, T(db));
            mov(t, R1, reg(R1, LSR, 16));
        } else {
            mov(t, R1, imm(t->pb >> 16));
        }
        push(t, 1, R1);
        break;
    case 0x0B: /* PHD */
        io(t);
        load_t(t, R1, T(d));
        push(t, 2, R1);
        break;
    case 0xF4: /* PEA */
        mov_const(t, R1, fetch16(t));
        push(t, 2, R1);
        break;
    case 0xD4: { /* PEI */
        uint32_t o = fetch(t);
        dp_penalty(t);
        Addr bytes[2] = {at_const((dpage(t) + o) & 0xFFFF, 0xFFFF),
                         at_const((dpage(t) + o + 1) & 0xFFFF, 0xFFFF)};
        read_pointer(t, bytes, 2);
        mov(t, R1, R(R0));
        push(t, 2, R1);
        break;
    }
    case 0x62: { /* PER */
        uint32_t r = fetch16(t);
        io(t);
        mov_const(t, R1, (t->pc + r) & 0xFFFF);
        push(t, 2, R1);
        break;
    }
    case 0xAB: /* PLB */
        io(t), io(t);
        pull(t, 1);
        mov(t, NZ, reg(R0, LSL, 8));
        mov(t, R1, reg(R0, LSL, 16));
        store_t(t, R1, T(db));
        end_check(t, t->pc, false);
        load_t(t, R1, T(db));
        load_t(t, R2, T(d));
        dp(t, AL, ORR, false, R1, R1, R(R2));
        next_with_guard(t);
        break;
    case 0x2B: /* PLD */
        io(t), io(t);
        pull(t, 2);
        store_t(t, R0, T(d));
        mov(t, NZ, R(R0));
        end_check(t, t->pc, false);
        load_t(t, R1, T(d));
        load_t(t, R2, T(db));
        dp(t, AL, ORR, false, R1, R1, R(R2));
        next_with_guard(t);
        break;
    /* branches and jumps */
    case 0x10:
    case 0x30:
    case 0x50:
    case 0x70:
    case 0x90:
    case 0xB0:
    case 0xD0:
    case 0xF0:
        conditional(t, op);
        break;
    case 0x80: { /* BRA */
        int32_t r = (int8_t)fetch(t);
        io(t);
        jump(t, t->pb, (t->pc + (uint32_t)r) & 0xFFFF);
        break;
    }
    case 0x82: { /* BRL */
        uint32_t r = fetch16(t);
        io(t);
        jump(t, t->pb, (t->pc + r) & 0xFFFF);
        break;
    }
    case 0x4C:
        jump(t, t->pb, fetch16(t));
        break;
    case 0x5C: { /* JML long */
        uint32_t target = fetch16(t), bank = fetch(t) << 16;
        mov_const(t, R0, bank);
        store_t(t, R0, T(pb));
        jump(t, bank, target);
        break;
    }
    case 0x20: { /* JSR abs */
        uint32_t target = fetch16(t);
        io(t);
        mov_const(t, R1, (t->pc - 1) & 0xFFFF);
        push(t, 2, R1);
        jump(t, t->pb, target);
        break;
    }
    case 0x22: { /* JSL */
        uint32_t target = fetch16(t);
        mov(t, R1, imm(t->pb >> 16));
        push(t, 1, R1);
        io(t);
        uint32_t bank = fetch(t) << 16;
        mov_const(t, R1, (t->pc - 1) & 0xFFFF);
        push(t, 2, R1);
        mov_const(t, R0, bank);
        store_t(t, R0, T(pb));
        jump(t, bank, target);
        break;
    }
    case 0xFC: { /* JSR (abs,X) */
        uint32_t lo = fetch(t);
        mov_const(t, R1, t->pc);
        push(t, 2, R1);
        uint32_t p = lo | fetch(t) << 8;
        io(t);
        Addr bytes[2] = {at_indexed(p, RX, t->pb, 0xFFFF), at_indexed(p + 1, RX, t->pb, 0xFFFF)};
        read_pointer(t, bytes, 2);
        jump_r0(t, false);
        break;
    }
    case 0x6C: { /* JMP (abs) */
        uint32_t p = fetch16(t);
        Addr bytes[2] = {at_const(p, 0xFFFF), at_const((p + 1) & 0xFFFF, 0xFFFF)};
        read_pointer(t, bytes, 2);
        jump_r0(t, false);
        break;
    }
    case 0x7C: { /* JMP (abs,X) */
        uint32_t p = fetch16(t);
        io(t);
        Addr bytes[2] = {at_indexed(p, RX, t->pb, 0xFFFF), at_indexed(p + 1, RX, t->pb, 0xFFFF)};
        read_pointer(t, bytes, 2);
        jump_r0(t, false);
        break;
    }
    case 0xDC: { /* JML [abs] */
        uint32_t p = fetch16(t);
        Addr bytes[3] = {at_const(p, 0xFFFF), at_const((p + 1) & 0xFFFF, 0xFFFF),
                         at_const((p + 2) & 0xFFFF, 0xFFFF)};
        read_pointer(t, bytes, 3);
        dp(t, AL, AND, false, R1, R0, imm(0xFF0000));
        store_t(t, R1, T(pb));
        jump_r0(t, true);
        break;
    }
    case 0x60: /* RTS */
        io(t), io(t);
        pull(t, 2);
        io(t);
        dp(t, AL, ADD, false, R0, R0, imm(1));
        dp(t, AL, BIC, false, R0, R0, imm(0x10000));
        jump_r0(t, false);
        break;
    case 0x6B: /* RTL */
        io(t), io(t);
        pull(t, 3);
        dp(t, AL, AND, false, R1, R0, imm(0xFF0000));
        store_t(t, R1, T(pb));
        mov(t, R2, reg(R0, LSL, 16));
        dp(t, AL, ADD, false, R2, R2, imm(0x10000));
        dp(t, AL, ORR, false, R0, R1, reg(R2, LSR, 16));
        jump_r0(t, true);
        break;
    }
}

/* ---- blocks ------------------------------------------------------------------------------------- */

/* Whether code at addr lies in ROM, which nothing writes. */
static bool in_rom(const Snes* s, uint32_t addr) {
    uintptr_t page = s->map.read[addr >> SNES_PAGE_BITS];
    uintptr_t p = page + addr, rom = (uintptr_t)s->cart.rom;
    return page && p - rom < s->cart.romSize;
}

#define TRANSLATION_FULL ((uint32_t*)1)

/* Translates the block of key and guard into the free code memory from `free` to `end`: its code,
   NULL when the translator leaves it to the interpreter, TRANSLATION_FULL when the memory is
   full. */
static uint32_t* translate(Snes* s, uint32_t key, uint32_t guard, uint32_t* free, uint32_t* end) {
    Tr* t = &g_tr;
    t->s = s;
    t->out = t->start = free;
    t->end = end;
    t->full = false;
    t->startKey = key;
    t->guard = guard;
    t->pb = key & 0xFF0000;
    t->pc = key & 0xFFFF;
    t->d = guard & 0xFFFF;
    t->db = guard & 0xFF0000;
    t->usesGuard = false;
    t->m8 = key >> 21 & P_M;
    t->x8 = key >> 21 & P_X;
    t->decimal = key >> 21 & P_D;
    t->pending = 0;
    t->slow = false;
    t->ended = false;
    t->deferreds = 0;
    t->fs = snes_access_cycles(s, t->pb | t->pc);
    if (!in_rom(s, t->pb | t->pc) || (t->pc & 0x1FFF) >= 0x1FFD) return NULL;

    for (unsigned n = 0; !t->ended; n++) {
        uint32_t op = snes_peek(s, t->pb | t->pc);
        if (!translatable(t, op)) {
            if (n == 0) return NULL;
            flush(t);
            exit_to(t, t->pc, false, SNES_EXIT_RESUME);
            break;
        }
        if (n == MAX_INSTRUCTIONS || t->deferreds + 8 > MAX_DEFERRED ||
            t->end - t->out < 160 + 24 * (int32_t)t->deferreds) {
            if (n == 0) {
                t->full = true;
                break;
            }
            flush(t);
            transfer(t, key_at(t, t->pb, t->pc));
            break;
        }
        t->ipc = t->pc;
        instruction(t, op);
        if (t->ended) break;
        end_check(t, t->pc, false);
        if ((t->pc & 0x1FFF) >= 0x1FFD) {
            /* the end of the interpreter's window: its boundary */
            check_budget(t, t->pc, false, SNES_EXIT_BOUNDARY);
            transfer(t, key_at(t, t->pb, t->pc));
            break;
        }
    }
    for (unsigned i = 0; i < t->deferreds; i++)
        emit_deferred(t, &t->deferred[i]);
    return t->full ? TRANSLATION_FULL : t->start;
}

/* ---- the machine's side ----------------------------------------------------------------------- */

void snes_translate_flush(Snes* s) {
    if (!g_first) return;
    __builtin_memset(g_blocks, 0, sizeof g_blocks);
    g_free = g_first;
    g_slowFree = g_slowCode;
    g_flushFrame = s->frame;
    s->translated.stop = 2;
}

void snes_translate_power(Snes* s) {
    SnesTranslated* t = &s->translated;
    t->wram = s->wram;
    static void* const helpers[] = {[H_READ8] = (void*)help_read8,     [H_READ16] = (void*)help_read16,
                                    [H_WRITE8] = (void*)help_write8,   [H_WRITE16] = (void*)help_write16,
                                    [H_PUSH] = (void*)help_push,       [H_PULL] = (void*)help_pull,
                                    [H_DECIMAL] = (void*)help_decimal, [H_BOUNDARY] = (void*)help_boundary};
    for (unsigned i = 0; i < sizeof helpers / sizeof helpers[0]; i++)
        t->helpers[i] = (uintptr_t)helpers[i];
    Tr* tr = &g_tr;
    tr->s = s;
    tr->out = g_code;
    tr->end = g_code + CODE_WORDS;
    tr->full = false;
    make_stubs(tr);
    g_first = tr->out;
    snes_translate_flush(s);
    g_flushFrame = s->frame - FILL_FRAMES; /* the first time IWRAM fills, the start-up's code gives way */
}

/* Translates the block into the memory from `free` to `end`, as a block that runs with any D and
   DB when its code does not depend on them (the guard then ANY_GUARD). */
static uint32_t* translate_any(Snes* s, uint32_t key, uint32_t* guard, uint32_t* free, uint32_t* end) {
    uint32_t* code = translate(s, key, *guard, free, end);
    if (!code || code == TRANSLATION_FULL || g_tr.usesGuard) return code;
    *guard = ANY_GUARD;
    return translate(s, key, ANY_GUARD, free, end);
}

/* Translates the block that starts with `guard`; `any` is its ANY_GUARD entry (NULL when another
   block keeps that slot). */
static const void* translate_block(Snes* s, uint32_t key, uint32_t guard, Block* any) {
    uint32_t** free = &g_free;
    uint32_t* code = translate_any(s, key, &guard, g_free, g_code + CODE_WORDS);
    if (code == TRANSLATION_FULL && s->frame - g_flushFrame < FILL_FRAMES) {
        free = &g_slowFree;
        code = translate_any(s, key, &guard, g_slowFree, g_slowCode + SLOW_CODE_WORDS);
    }
    if (code == TRANSLATION_FULL) {
        snes_translate_flush(s);
        free = &g_free;
        code = translate_any(s, key, &guard, g_free, g_code + CODE_WORDS);
    }
    if (guard != ANY_GUARD && any) *any = (Block){.key = key, .guard = ANY_GUARD, .never = DEPENDS};
    Block* b = &g_blocks[slot(key, guard)];
    *b = (Block){.key = key, .guard = guard};
    if (!code || code == TRANSLATION_FULL) {
        b->never = NEVER;
        if (any) any->never = NEVER;
        return NULL;
    }
    *free = g_tr.out;
    b->code = code;
    return code;
}

/* The entry of the block of key and guard, NULL while another translated block keeps its slot. */
static IWRAM_CODE Block* entry(uint32_t key, uint32_t guard) {
    Block* b = &g_blocks[slot(key, guard)];
    if (b->key != key || b->guard != guard) {
        /* A translated block keeps its slot against code that runs now and then (or with other
           values of D and DB): only a rival that keeps coming takes it. */
        if (b->code && ++b->rivals < RIVALS) return NULL;
        *b = (Block){.key = key, .guard = guard};
    }
    return b;
}

IWRAM_CODE const void* snes_translation(Snes* s, uint32_t key, uint32_t guard) {
    Block* b = &g_blocks[slot(key, guard)];
    if (b->key == key && b->guard == guard && b->code) {
        b->rivals = 0;
        return b->code;
    }
    /* the runs count with every guard until the block is found to depend on D or DB */
    Block* any = entry(key, ANY_GUARD);
    if (any && any->code) {
        any->rivals = 0;
        return any->code;
    }
    if (any && any->never == NEVER) return NULL;
    if (any && !any->never) return ++any->runs < HOT ? NULL : translate_block(s, key, guard, any);
    b = entry(key, guard);
    if (!b || b->never || ++b->runs < HOT) return NULL;
    return translate_block(s, key, guard, NULL);
}

IWRAM_CODE unsigned snes_translated_run(Snes* s, const void* code) {
    SnesTranslated* t = &s->translated;
    for (;;) {
        t->stop = 0;
        ((void (*)(SnesMap*, const void*))(uintptr_t)g_stubs.enter)(&s->map, code);
        if (t->how != SNES_EXIT_MISS) return t->how;
        uint32_t key = t->pc;
        code = snes_translation(s, key, t->d | t->db);
        if (!code) return SNES_EXIT_RESUME;
    }
}

#endif
