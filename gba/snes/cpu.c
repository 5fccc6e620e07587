/* The 65816 as the SNES runs it (the 5A22). One run function keeps the registers in locals across
   instructions and dispatches through a table of labels; there is one table per width of the
   accumulator and the index registers, and handlers that depend on a width exist once per width
   (cpu_ops_m.inc, cpu_ops_x.inc), so no handler tests a width. Emulation mode shares the 8-bit
   handlers; its stack page and direct-page wrap come from locals the mode sets.

   N and Z are kept lazily in nz: Z is set when its low 16 bits are zero, N when bit 15 or bit 16
   is set (bit 16 lets N and Z both be set). P is packed only when read.

   Every access charges the master cycles of the memory it touches (6, 8 or 12) and every internal
   cycle 6, so an instruction's time follows from the accesses it makes. Code is fetched through a
   pointer into the current 8 KiB page; the pointer's limit doubles as the request to stop at the
   next instruction boundary (to look at the budget and at interrupts), which jumps, branches,
   block moves and every slow-path access make. */
#include "snes_internal.h"
#include "placement.h"

enum { P_C = 0x01, P_Z = 0x02, P_I = 0x04, P_D = 0x08, P_X = 0x10, P_M = 0x20, P_V = 0x40, P_N = 0x80 };

#define SNES_CAT3_(a, b, c) a##b##c
#define SNES_CAT3(a, b, c) SNES_CAT3_(a, b, c)

static inline uintptr_t opaque_zero(void) {
    uintptr_t zero = 0;
    __asm__("" : "+r"(zero));
    return zero;
}

/* Decimal mode, digit by digit: a digit above 9 (after adding) or one that borrowed (after
   subtracting, done as adding the complement) is corrected by 6 and carries into the next; V
   comes from the top digit before its correction. */
static inline uint32_t bcd_adc(unsigned bits, uint32_t a, uint32_t b, uint32_t* c, uint32_t* v) {
    int32_t r = 0;
    uint32_t carry = *c;
    for (unsigned shift = 0; shift < bits; shift += 4) {
        int32_t part = (int32_t)((a & (0xFu << shift)) + (b & (0xFu << shift)) + (carry << shift)) + r;
        if (shift == bits - 4) *v = ((~(a ^ b) & (a ^ (uint32_t)part)) >> (bits - 1)) & 1;
        if (part >= (int32_t)(0xAu << shift)) part += (int32_t)(6u << shift);
        carry = part >= (int32_t)(0x10u << shift);
        r = part & (int32_t)((0x10u << shift) - 1);
    }
    *c = carry;
    return (uint32_t)r;
}

static inline uint32_t bcd_sbc(unsigned bits, uint32_t a, uint32_t b, uint32_t* c, uint32_t* v) {
    int32_t r = 0;
    uint32_t carry = *c;
    b = ~b & ((1u << bits) - 1);
    for (unsigned shift = 0; shift < bits; shift += 4) {
        int32_t part = (int32_t)((a & (0xFu << shift)) + (b & (0xFu << shift)) + (carry << shift)) + r;
        if (shift == bits - 4) *v = ((~(a ^ b) & (a ^ (uint32_t)part)) >> (bits - 1)) & 1;
        carry = part >= (int32_t)(0x10u << shift);
        if (!carry) part -= (int32_t)(6u << shift);
        r = part & (int32_t)((0x10u << shift) - 1);
    }
    *c = carry;
    return (uint32_t)r;
}

/* Every opcode: its handler and what its handler depends on (N none, M the accumulator's width,
   X the index registers' width). */
// clang-format off
#define G1(E, base, OP) \
    E(base + 0x01, OP##_dpxi, M) E(base + 0x03, OP##_sr, M) E(base + 0x05, OP##_dp, M) \
    E(base + 0x07, OP##_dpil, M) E(base + 0x0D, OP##_abs, M) E(base + 0x0F, OP##_long, M) \
    E(base + 0x11, OP##_dpiy, M) E(base + 0x12, OP##_dpi, M) E(base + 0x13, OP##_sriy, M) \
    E(base + 0x15, OP##_dpx, M) E(base + 0x17, OP##_dpily, M) E(base + 0x19, OP##_absy, M) \
    E(base + 0x1D, OP##_absx, M) E(base + 0x1F, OP##_longx, M)
#define SNES_OPS(E) \
    G1(E, 0x00, ORA) G1(E, 0x20, AND) G1(E, 0x40, EOR) G1(E, 0x60, ADC) \
    G1(E, 0x80, STA) G1(E, 0xA0, LDA) G1(E, 0xC0, CMP) G1(E, 0xE0, SBC) \
    E(0x00, BRK, N) E(0x02, COP, N) E(0x04, TSB_dp, M) E(0x06, ASL_dp, M) \
    E(0x08, PHP, N) E(0x09, ORA_imm, M) E(0x0A, ASL_acc, M) E(0x0B, PHD, N) \
    E(0x0C, TSB_abs, M) E(0x0E, ASL_abs, M) E(0x10, BPL, N) E(0x14, TRB_dp, M) \
    E(0x16, ASL_dpx, M) E(0x18, CLC, N) E(0x1A, INC_acc, M) E(0x1B, TCS, N) \
    E(0x1C, TRB_abs, M) E(0x1E, ASL_absx, M) E(0x20, JSR_abs, N) E(0x22, JSL, N) \
    E(0x24, BIT_dp, M) E(0x26, ROL_dp, M) E(0x28, PLP, N) E(0x29, AND_imm, M) \
    E(0x2A, ROL_acc, M) E(0x2B, PLD, N) E(0x2C, BIT_abs, M) E(0x2E, ROL_abs, M) \
    E(0x30, BMI, N) E(0x34, BIT_dpx, M) E(0x36, ROL_dpx, M) E(0x38, SEC, N) \
    E(0x3A, DEC_acc, M) E(0x3B, TSC, N) E(0x3C, BIT_absx, M) E(0x3E, ROL_absx, M) \
    E(0x40, RTI, N) E(0x42, WDM, N) E(0x44, MVP, X) E(0x46, LSR_dp, M) \
    E(0x48, PHA, M) E(0x49, EOR_imm, M) E(0x4A, LSR_acc, M) E(0x4B, PHK, N) \
    E(0x4C, JMP_abs, N) E(0x4E, LSR_abs, M) E(0x50, BVC, N) E(0x54, MVN, X) \
    E(0x56, LSR_dpx, M) E(0x58, CLI, N) E(0x5A, PHY, X) E(0x5B, TCD, N) \
    E(0x5C, JML_long, N) E(0x5E, LSR_absx, M) E(0x60, RTS, N) E(0x62, PER, N) \
    E(0x64, STZ_dp, M) E(0x66, ROR_dp, M) E(0x68, PLA, M) E(0x69, ADC_imm, M) \
    E(0x6A, ROR_acc, M) E(0x6B, RTL, N) E(0x6C, JMP_ind, N) E(0x6E, ROR_abs, M) \
    E(0x70, BVS, N) E(0x74, STZ_dpx, M) E(0x76, ROR_dpx, M) E(0x78, SEI, N) \
    E(0x7A, PLY, X) E(0x7B, TDC, N) E(0x7C, JMP_indx, N) E(0x7E, ROR_absx, M) \
    E(0x80, BRA, N) E(0x82, BRL, N) E(0x84, STY_dp, X) E(0x86, STX_dp, X) \
    E(0x88, DEY, X) E(0x89, BIT_imm, M) E(0x8A, TXA, M) E(0x8B, PHB, N) \
    E(0x8C, STY_abs, X) E(0x8E, STX_abs, X) E(0x90, BCC, N) E(0x94, STY_dpx, X) \
    E(0x96, STX_dpy, X) E(0x98, TYA, M) E(0x9A, TXS, N) E(0x9B, TXY, X) \
    E(0x9C, STZ_abs, M) E(0x9E, STZ_absx, M) E(0xA0, LDY_imm, X) E(0xA2, LDX_imm, X) \
    E(0xA4, LDY_dp, X) E(0xA6, LDX_dp, X) E(0xA8, TAY, X) E(0xA9, LDA_imm, M) \
    E(0xAA, TAX, X) E(0xAB, PLB, N) E(0xAC, LDY_abs, X) E(0xAE, LDX_abs, X) \
    E(0xB0, BCS, N) E(0xB4, LDY_dpx, X) E(0xB6, LDX_dpy, X) E(0xB8, CLV, N) \
    E(0xBA, TSX, X) E(0xBB, TYX, X) E(0xBC, LDY_absx, X) E(0xBE, LDX_absy, X) \
    E(0xC0, CPY_imm, X) E(0xC2, REP, N) E(0xC4, CPY_dp, X) E(0xC6, DEC_dp, M) \
    E(0xC8, INY, X) E(0xC9, CMP_imm, M) E(0xCA, DEX, X) E(0xCB, WAI, N) \
    E(0xCC, CPY_abs, X) E(0xCE, DEC_abs, M) E(0xD0, BNE, N) E(0xD4, PEI, N) \
    E(0xD6, DEC_dpx, M) E(0xD8, CLD, N) E(0xDA, PHX, X) E(0xDB, STP, N) \
    E(0xDC, JML_ind, N) E(0xDE, DEC_absx, M) E(0xE0, CPX_imm, X) E(0xE2, SEP, N) \
    E(0xE4, CPX_dp, X) E(0xE6, INC_dp, M) E(0xE8, INX, X) E(0xE9, SBC_imm, M) \
    E(0xEA, NOP, N) E(0xEB, XBA, N) E(0xEC, CPX_abs, X) E(0xEE, INC_abs, M) \
    E(0xF0, BEQ, N) E(0xF4, PEA, N) E(0xF6, INC_dpx, M) E(0xF8, SED, N) \
    E(0xFA, PLX, X) E(0xFB, XCE, N) E(0xFC, JSR_indx, N) E(0xFE, INC_absx, M)
// clang-format on

#define SEL_N(name, m, x) &&name
#define SEL_M(name, m, x) &&SNES_CAT3(name, _m, m)
#define SEL_X(name, m, x) &&SNES_CAT3(name, _x, x)
#define TABLE_ENTRY(code, name, dep) [code] = SEL_##dep(name, TM, TX),

/* Accesses. They use the run function's locals. */
#define PAGE_OF(a) ((a) >> SNES_PAGE_BITS)
#define IO() (cyc += SNES_IO_CYCLES)
#define SYNC_OUT() (s->clock = cyc)
/* pclimit is hidden from the optimiser, which would otherwise copy the rest of every handler
   for its slow path. */
#define SYNC_IN() (cyc = s->clock, pclimit = opaque_zero())
#define RD_BUS(a, bus)                                                                                       \
    ({                                                                                                       \
        uint32_t a_ = (a);                                                                                   \
        uintptr_t p_ = map->read[PAGE_OF(a_)];                                                               \
        uint32_t r_;                                                                                         \
        if (SNES_LIKELY(p_ != 0)) {                                                                          \
            r_ = *(const uint8_t*)(p_ + a_);                                                                 \
            cyc += map->speed[PAGE_OF(a_)];                                                                  \
        } else {                                                                                             \
            SYNC_OUT();                                                                                      \
            r_ = snes_cpu_read_slow(s, a_, (bus));                                                           \
            SYNC_IN();                                                                                       \
        }                                                                                                    \
        r_;                                                                                                  \
    })
/* The bus before a data read holds the instruction's last byte. */
#define RD(a) RD_BUS(a, pcp[-1])
#define WR(a, v)                                                                                             \
    do {                                                                                                     \
        uint32_t a_ = (a), v_ = (v);                                                                         \
        uintptr_t p_ = map->write[PAGE_OF(a_)];                                                              \
        if (SNES_LIKELY(p_ != 0)) {                                                                          \
            *(uint8_t*)(p_ + a_) = (uint8_t)v_;                                                              \
            cyc += map->speed[PAGE_OF(a_)];                                                                  \
        } else {                                                                                             \
            SYNC_OUT();                                                                                      \
            snes_cpu_write_slow(s, a_, (uint8_t)v_);                                                         \
            SYNC_IN();                                                                                       \
        }                                                                                                    \
    } while (0)
/* 16-bit data: the second byte's address wraps as the mode's wrap mask says (bank 0 for direct
   page and stack, 24 bits otherwise). Both bytes in one page take the fast path together; the
   rest goes to the bus's 16-bit slow path. Read-modify-write writes the high byte first. */
#define RD16(a, w)                                                                                           \
    ({                                                                                                       \
        uint32_t a16_ = (a), r16_;                                                                           \
        uintptr_t p16_ = map->read[PAGE_OF(a16_)];                                                           \
        if (SNES_LIKELY(p16_ != 0 && (a16_ & 0x1FFF) != 0x1FFF)) {                                           \
            const uint8_t* q_ = (const uint8_t*)(p16_ + a16_);                                               \
            r16_ = q_[0] | q_[1] << 8;                                                                       \
            cyc += 2 * map->speed[PAGE_OF(a16_)];                                                            \
        } else {                                                                                             \
            SYNC_OUT();                                                                                      \
            r16_ = snes_cpu_read16_slow(s, a16_, (w), pcp[-1]);                                              \
            SYNC_IN();                                                                                       \
        }                                                                                                    \
        r16_;                                                                                                \
    })
#define WR16_ORDER(a, w, v, highFirst)                                                                       \
    do {                                                                                                     \
        uint32_t a16_ = (a), v16_ = (v);                                                                     \
        uintptr_t p16_ = map->write[PAGE_OF(a16_)];                                                          \
        if (SNES_LIKELY(p16_ != 0 && (a16_ & 0x1FFF) != 0x1FFF)) {                                           \
            uint8_t* q_ = (uint8_t*)(p16_ + a16_);                                                           \
            q_[0] = (uint8_t)v16_;                                                                           \
            q_[1] = (uint8_t)(v16_ >> 8);                                                                    \
            cyc += 2 * map->speed[PAGE_OF(a16_)];                                                            \
        } else {                                                                                             \
            SYNC_OUT();                                                                                      \
            snes_cpu_write16_slow(s, a16_, (w), v16_, (highFirst));                                          \
            SYNC_IN();                                                                                       \
        }                                                                                                    \
    } while (0)
#define WR16(a, w, v) WR16_ORDER(a, w, v, false)
#define WR16_RMW(a, w, v) WR16_ORDER(a, w, v, true)

/* Code. pcbase + PC is the code pointer even when the pointer has left its page; pcstart is the
   address of the page's first byte, or 0 when the pointer is not in a page (every real address is
   far above a page's size, so the range test below fails for it). */
#define FETCH() (cyc += fs, (uint32_t)*pcp++)
#define FETCH16()                                                                                            \
    ({                                                                                                       \
        uint32_t lo_ = FETCH();                                                                              \
        lo_ | FETCH() << 8;                                                                                  \
    })
#define GETPC() ((uint32_t)((uintptr_t)pcp - pcbase) & 0xFFFF)
#define JUMP(npc)                                                                                            \
    do {                                                                                                     \
        pcp = (const uint8_t*)(pcbase + (npc));                                                              \
        if (SNES_UNLIKELY((uintptr_t)pcp - pcstart >= PAGE_CODE_LIMIT)) pcstart = 0, pclimit = 0;            \
    } while (0)
#define JUMP_FAR(npc) (pcp = (const uint8_t*)(pcbase + (npc)), pcstart = 0, pclimit = 0)
/* An instruction starting at most this far into a page has all its bytes in the page. */
#define PAGE_CODE_LIMIT 0x1FFDu
#define NEXT goto next
/* The benchmark's host build counts instructions; every other build does nothing. */
#ifdef FALDRANE_SNES_COUNT
#define COUNT_INSTRUCTION() (s->instructions++)
#else
#define COUNT_INSTRUCTION() ((void)0)
#endif
/* Jumps, branches taken and block moves end the run once the budget is spent. */
#define NEXT_CHECKED                                                                                         \
    do {                                                                                                     \
        if (SNES_UNLIKELY(cyc >= budget)) goto leave;                                                        \
        NEXT;                                                                                                \
    } while (0)

/* The stack: in emulation mode it stays in page 1, except while one of the 65816's own
   instructions runs (PHD, PLD, PEA, PEI, PER, PLB, JSL, RTL, JSR (a,X)), which fix S after. */
#define PUSH(v)                                                                                              \
    do {                                                                                                     \
        WR(S, v);                                                                                            \
        S = e ? 0x100 | ((S - 1) & 0xFF) : (S - 1) & 0xFFFF;                                                 \
    } while (0)
#define PULL() (S = e ? 0x100 | ((S + 1) & 0xFF) : (S + 1) & 0xFFFF, RD(S))
#define PUSH16(v)                                                                                            \
    do {                                                                                                     \
        uint32_t p16_ = (v);                                                                                 \
        PUSH(p16_ >> 8);                                                                                     \
        PUSH(p16_ & 0xFF);                                                                                   \
    } while (0)
#define PULL16()                                                                                             \
    ({                                                                                                       \
        uint32_t lo_ = PULL();                                                                               \
        lo_ | PULL() << 8;                                                                                   \
    })
#define PUSHN(v)                                                                                             \
    do {                                                                                                     \
        WR(S, v);                                                                                            \
        S = (S - 1) & 0xFFFF;                                                                                \
    } while (0)
#define PULLN() (S = (S + 1) & 0xFFFF, RD(S))
#define FIX_S() (S = e ? 0x100 | (S & 0xFF) : S)

/* Direct page: in emulation mode with the low byte of D zero, indexed addresses and the pointers
   of the indirect modes ([dp] too, as the judge shows) stay in the page. */
#define DLPEN()                                                                                              \
    do {                                                                                                     \
        if (D & 0xFF) IO();                                                                                  \
    } while (0)
#define DPW(o) ((D + ((o)&dpmask)) & 0xFFFF)
#define DPN(o) ((D + (o)) & 0xFFFF)
#define SET_DPMASK() (dpmask = (e && !(D & 0xFF)) ? 0xFFu : 0xFFFFu)

/* Effective addresses; each sets ea and wrap. */
#define READ_PENALTY(base)                                                                                   \
    do {                                                                                                     \
        if (!(pf & P_X) || (((base) ^ ea) & 0xFF00)) IO();                                                   \
    } while (0)
#define WRITE_PENALTY(base) IO()
#define EA_DP()                                                                                              \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        DLPEN();                                                                                             \
        ea = DPN(o_);                                                                                        \
        wrap = 0xFFFF;                                                                                       \
    } while (0)
#define EA_DPX()                                                                                             \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        DLPEN();                                                                                             \
        IO();                                                                                                \
        ea = DPW(o_ + X);                                                                                    \
        wrap = 0xFFFF;                                                                                       \
    } while (0)
#define EA_DPY()                                                                                             \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        DLPEN();                                                                                             \
        IO();                                                                                                \
        ea = DPW(o_ + Y);                                                                                    \
        wrap = 0xFFFF;                                                                                       \
    } while (0)
#define EA_DPI()                                                                                             \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        DLPEN();                                                                                             \
        uint32_t lo_ = RD(DPW(o_));                                                                          \
        ea = DB | lo_ | RD(DPW(o_ + 1)) << 8;                                                                \
        wrap = 0xFFFFFF;                                                                                     \
    } while (0)
#define EA_DPXI()                                                                                            \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        DLPEN();                                                                                             \
        IO();                                                                                                \
        o_ += X;                                                                                             \
        uint32_t lo_ = RD(DPW(o_));                                                                          \
        ea = DB | lo_ | RD(DPW(o_ + 1)) << 8;                                                                \
        wrap = 0xFFFFFF;                                                                                     \
    } while (0)
#define EA_DPIY(PENALTY)                                                                                     \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        DLPEN();                                                                                             \
        uint32_t lo_ = RD(DPW(o_));                                                                          \
        uint32_t base_ = DB | lo_ | RD(DPW(o_ + 1)) << 8;                                                    \
        ea = (base_ + Y) & 0xFFFFFF;                                                                         \
        PENALTY(base_);                                                                                      \
        wrap = 0xFFFFFF;                                                                                     \
    } while (0)
#define EA_DPIL()                                                                                            \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        DLPEN();                                                                                             \
        uint32_t lo_ = RD(DPW(o_));                                                                          \
        uint32_t hi_ = RD(DPW(o_ + 1));                                                                      \
        ea = lo_ | hi_ << 8 | RD(DPW(o_ + 2)) << 16;                                                         \
        wrap = 0xFFFFFF;                                                                                     \
    } while (0)
#define EA_DPILY()                                                                                           \
    do {                                                                                                     \
        EA_DPIL();                                                                                           \
        ea = (ea + Y) & 0xFFFFFF;                                                                            \
    } while (0)
#define EA_ABS()                                                                                             \
    do {                                                                                                     \
        uint32_t lo_ = FETCH();                                                                              \
        ea = DB | lo_ | FETCH() << 8;                                                                        \
        wrap = 0xFFFFFF;                                                                                     \
    } while (0)
#define EA_ABSI(I, PENALTY)                                                                                  \
    do {                                                                                                     \
        uint32_t lo_ = FETCH();                                                                              \
        uint32_t base_ = DB | lo_ | FETCH() << 8;                                                            \
        ea = (base_ + I) & 0xFFFFFF;                                                                         \
        PENALTY(base_);                                                                                      \
        wrap = 0xFFFFFF;                                                                                     \
    } while (0)
#define EA_LONG()                                                                                            \
    do {                                                                                                     \
        uint32_t lo_ = FETCH();                                                                              \
        uint32_t hi_ = FETCH();                                                                              \
        ea = lo_ | hi_ << 8 | FETCH() << 16;                                                                 \
        wrap = 0xFFFFFF;                                                                                     \
    } while (0)
#define EA_LONGX()                                                                                           \
    do {                                                                                                     \
        EA_LONG();                                                                                           \
        ea = (ea + X) & 0xFFFFFF;                                                                            \
    } while (0)
#define EA_SR()                                                                                              \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        IO();                                                                                                \
        ea = (S + o_) & 0xFFFF;                                                                              \
        wrap = 0xFFFF;                                                                                       \
    } while (0)
#define EA_SRIY()                                                                                            \
    do {                                                                                                     \
        uint32_t o_ = FETCH();                                                                               \
        IO();                                                                                                \
        uint32_t lo_ = RD((S + o_) & 0xFFFF);                                                                \
        uint32_t base_ = DB | lo_ | RD((S + o_ + 1) & 0xFFFF) << 8;                                          \
        IO();                                                                                                \
        ea = (base_ + Y) & 0xFFFFFF;                                                                         \
        wrap = 0xFFFFFF;                                                                                     \
    } while (0)

/* P from the lazy flags, and back. */
#define PACK_P() (pf | c | v << 6 | ((nz & 0x18000u) != 0) << 7 | ((nz & 0xFFFFu) == 0) << 1)
#define UNPACK_P(p)                                                                                          \
    do {                                                                                                     \
        uint32_t p_ = (p);                                                                                   \
        c = p_ & 1;                                                                                          \
        v = (p_ >> 6) & 1;                                                                                   \
        nz = (p_ & P_N) << 9 | !(p_ & P_Z);                                                                  \
        pf = p_ & (P_D | P_I | P_X | P_M);                                                                   \
    } while (0)
/* After P or E changed: emulation mode forces 8-bit registers, 8-bit index registers lose their
   high bytes, and the next boundary looks at interrupts again (I may have been cleared). */
#define MODE_CHANGED()                                                                                       \
    do {                                                                                                     \
        if (e) pf |= P_M | P_X;                                                                              \
        if (pf & P_X) X &= 0xFF, Y &= 0xFF;                                                                  \
        tbl = tables[(pf >> 4) & 3];                                                                         \
        pclimit = 0;                                                                                         \
    } while (0)

/* An interrupt the CPU would take, with I as it was where the last instruction looked. */
#define INTERRUPT_PENDING() (s->nmiPending || (s->irqFlag && !pollI))
/* The master cycles of the last cycle of the instruction that started at ip. */
#define LAST_CYCLE()                                                                                         \
    ({                                                                                                       \
        uint32_t n_;                                                                                         \
        switch (lastCycleKinds[ip[0]]) {                                                                     \
        case 'F':                                                                                            \
            n_ = fs;                                                                                         \
            break;                                                                                           \
        case 'M':                                                                                            \
            n_ = access_cycles(map, pf & P_M ? ea : (ea + 1) & wrap);                                        \
            break;                                                                                           \
        case 'X':                                                                                            \
            n_ = access_cycles(map, pf & P_X ? ea : (ea + 1) & wrap);                                        \
            break;                                                                                           \
        case 'R':                                                                                            \
        case 'P':                                                                                            \
            n_ = access_cycles(map, ea);                                                                     \
            break;                                                                                           \
        case 'U':                                                                                            \
            n_ = access_cycles(map, e ? 0x100 | ((S + 1) & 0xFF) : (S + 1) & 0xFFFF);                        \
            break;                                                                                           \
        case 'L':                                                                                            \
            n_ = access_cycles(map, S);                                                                      \
            break;                                                                                           \
        case 'B':                                                                                            \
            n_ = branch_taken(ip[0], c, v, nz) ? SNES_IO_CYCLES : fs;                                        \
            break;                                                                                           \
        case 'V':                                                                                            \
            n_ = access_cycles(map, 0xFFFF);                                                                 \
            break;                                                                                           \
        default:                                                                                             \
            n_ = SNES_IO_CYCLES;                                                                             \
            break;                                                                                           \
        }                                                                                                    \
        n_;                                                                                                  \
    })
#define LAST_LEN() (knownLast < 0 ? LAST_CYCLE() : (uint32_t)knownLast)
/* Whether the CPU saw a signal raised at the absolute cycle `at`: the CPU looks at the start of an
   instruction's last cycle, so a signal raised by a write in that cycle waits for the next one. */
#define SIGNAL_SEEN(at, byWrite)                                                                             \
    ((byWrite) ? (int32_t)(s->lineStart + (uint32_t)cyc - (at)) > 0                                          \
               : (int32_t)(s->lineStart + (uint32_t)cyc - LAST_LEN() - (at)) >= 0)

#define BRANCH(cond)                                                                                         \
    do {                                                                                                     \
        int32_t r_ = (int8_t)FETCH();                                                                        \
        if (cond) {                                                                                          \
            IO();                                                                                            \
            uint32_t pc_ = GETPC(), n_ = (pc_ + (uint32_t)r_) & 0xFFFF;                                      \
            if (e && ((pc_ ^ n_) & 0xFF00)) IO();                                                            \
            JUMP(n_);                                                                                        \
            NEXT_CHECKED;                                                                                    \
        }                                                                                                    \
        NEXT;                                                                                                \
    } while (0)

/* What each instruction's last cycle is, for where the CPU looks at interrupts (at the start of
   that cycle): I an internal cycle, F a code fetch, M and X data at the effective address (its
   second byte when the accumulator or the index registers have 16 bits), R data at the effective
   address (read-modify-write writes the low byte last), U a push and L a pull, B a branch (an
   internal cycle when taken), V the vector, P a pointer read at the effective address. */
static const char lastCycleKinds[257] = "VMVMRMRMUFIURMRMBMMMRMRMIMIIRMRM"
                                        "UMUMMMRMLFILMMRMBMMMMMRMIMIIMMRM"
                                        "LMFMIMRMUFIUFMRMBMMMIMRMIMUIFMRM"
                                        "IMUMMMRMLFILPMRMBMMMMMRMIMLIPMRM"
                                        "BMIMXMXMIFIUXMXMBMMMXMXMIMIIMMMM"
                                        "FMFMXMXMIFILXMXMBMMMXMXMIMIIXMXM"
                                        "FMIMXMRMIFIIXMRMBMMMUMRMIMUIPMRM"
                                        "FMIMXMRMIFIIXMRMBMMMUMRMIMLIPMRM";

/* The instructions of one byte, a bit each. */
static const uint8_t singleByte[32] = {0x00, 0x0D, 0x00, 0x0D, 0x00, 0x0D, 0x00, 0x0D, 0x01, 0x0D, 0x00,
                                       0x0D, 0x01, 0x0D, 0x00, 0x0D, 0x00, 0x0D, 0x00, 0x0D, 0x00, 0x0D,
                                       0x00, 0x0D, 0x00, 0x0D, 0x00, 0x0D, 0x00, 0x0D, 0x00, 0x0D};

/* The master cycles of an access to addr: the page's speed, 12 for the slow I/O at $4000-$41FF. */
static uint32_t access_cycles(const SnesMap* map, uint32_t addr) {
    uint32_t off = addr & 0xFFFF;
    if (!(addr & 0x400000) && off >= 0x4000 && off < 0x4200) return 12;
    return map->speed[addr >> SNES_PAGE_BITS];
}

/* A branch's condition from the flags, which the branch does not change. */
static bool branch_taken(uint32_t op, uint32_t c, uint32_t v, uint32_t nz) {
    switch (op) {
    case 0x10:
        return !(nz & 0x18000u);
    case 0x30:
        return nz & 0x18000u;
    case 0x50:
        return !v;
    case 0x70:
        return v;
    case 0x90:
        return !c;
    case 0xB0:
        return c;
    case 0xD0:
        return nz & 0xFFFFu;
    case 0xF0:
        return !(nz & 0xFFFFu);
    default:
        return true;
    }
}

IWRAM_CODE void snes_cpu_run(Snes* s) {
    /* Indexed by P's M and X bits: 0 16/16, 1 16-bit A with 8-bit index, 2 8/16, 3 8/8. */
    static const void* const tables[4][256] IWRAM_DATA = {
#define TM 16
#define TX 16
        {SNES_OPS(TABLE_ENTRY)},
#undef TX
#define TX 8
        {SNES_OPS(TABLE_ENTRY)},
#undef TM
#undef TX
#define TM 8
#define TX 16
        {SNES_OPS(TABLE_ENTRY)},
#undef TX
#define TX 8
        {SNES_OPS(TABLE_ENTRY)},
#undef TM
#undef TX
    };

    SnesMap* const map = &s->map;
    SnesCpu* const cpu = &s->cpu;
    if (cpu->stopped) return;
    /* A waiting CPU idles in internal cycles from the end of WAI (the refresh and HDMA move them
       on); the first of them to end at or after a signal's cycle ends the wait. */
    bool woken = false;
    if (cpu->waiting) {
        if (!s->nmiPending && !s->irqFlag) return;
        cpu->waiting = 0;
        uint32_t now = snes_now(s);
        s->clock += (int32_t)((cpu->waitPhase + 6 - now % 6) % 6);
        woken = true;
    }

    uint32_t A = cpu->a, X = cpu->x, Y = cpu->y, S = cpu->s, D = cpu->d;
    uint32_t DB = (uint32_t)cpu->db << 16, PB = (uint32_t)cpu->pb << 16;
    uint32_t e = cpu->e;
    uint32_t c, v, nz, pf;
    UNPACK_P(cpu->p);
    uint32_t dpmask;
    SET_DPMASK();
    int32_t cyc = s->clock, budget = s->budget;
    const void* const* tbl = tables[(pf >> 4) & 3];
    uint32_t ea = 0, wrap = 0xFFFFFF, val = 0;
    const void* tail = &&leave;
    uint32_t fs = 8;
    uint8_t stage[4];
    /* No code page yet (pcstart 0): the first boundary looks PC up. */
    uintptr_t pcstart = 0, pclimit = 0;
    const uint8_t* pcp = stage;
    uintptr_t pcbase = (uintptr_t)stage - cpu->pc;
    /* Where interrupts were looked at: I as it was there, and the length of the last instruction's
       last cycle (-1: from the instruction at ip, which ran from a boundary). */
    uint32_t pollI = (pf & P_I) ^ (cpu->iChanged ? P_I : 0);
    int32_t knownLast = cpu->lastCycle;
    const uint8_t* ip = stage;
    bool force = false, afterWai = false;
    fs = map->speed[PAGE_OF(PB | cpu->pc)];
    if (woken) goto stop;
    goto boundary;

    /* The boundary between instructions, when asked for: the budget, interrupts, a new page. */
boundary:
    budget = s->budget;
    if (SNES_UNLIKELY(cyc >= budget) || INTERRUPT_PENDING()) goto stop;
dispatch:
    /* While an interrupt waits to be taken, or exactly where an event is due, every boundary. */
    force = force || s->precise || s->nmiPending || (s->irqFlag && !(pf & P_I));
    pclimit = force ? 0 : pcstart + PAGE_CODE_LIMIT;
    pollI = pf & P_I;
    /* The code's speed again: a write to $420D may have changed it. */
    fs = map->speed[PAGE_OF(PB | GETPC())];
    if ((uintptr_t)pcp - pcstart >= PAGE_CODE_LIMIT) {
        uint32_t pc = GETPC(), addr = PB | pc;
        uintptr_t page = map->read[PAGE_OF(addr)];
        if (page && (pc & 0x1FFF) < PAGE_CODE_LIMIT) {
            pcp = (const uint8_t*)(page + addr);
            pcstart = (uintptr_t)pcp - (pc & 0x1FFF);
            if (!force) pclimit = pcstart + PAGE_CODE_LIMIT;
        } else {
            /* The instruction's bytes one by one, from the end of a page or from the slow path. */
            for (unsigned i = 0; i < 4; i++)
                stage[i] = snes_peek(s, PB | ((pc + i) & 0xFFFF));
            pcp = stage;
            pcstart = 0;
            pclimit = 0;
        }
        pcbase = (uintptr_t)pcp - pc;
    }
    ip = pcp;
    knownLast = force ? -1 : 0;
    force = false;
    {
        COUNT_INSTRUCTION();
        uint32_t op = FETCH();
        if (SNES_UNLIKELY(s->dmaPending)) {
            /* A DMA started by the last instruction runs after this fetch, and holds the CPU to
               the end of the cycle after it: an internal one for single-byte instructions. */
            uint8_t channels = s->dmaPending;
            s->dmaPending = 0;
            SYNC_OUT();
            snes_dma_run(s, channels, (singleByte[op >> 3] >> (op & 7)) & 1 ? SNES_IO_CYCLES : (int32_t)fs);
            SYNC_IN();
            budget = s->budget;
        }
        goto* tbl[op];
    }
next:
    if (SNES_UNLIKELY((uintptr_t)pcp >= pclimit)) goto boundary;
    {
        COUNT_INSTRUCTION();
        uint32_t op = FETCH();
        goto* tbl[op];
    }

stop : {
    uint32_t vector;
    if (woken) {
        /* The wait ends with two internal cycles; with the interrupt masked, the next instruction
           follows. */
        woken = false;
        cyc += 2 * SNES_IO_CYCLES;
        if (!s->nmiPending && pollI) goto dispatch;
        afterWai = true;
    }
    if (afterWai) {
        /* After WAI the interrupt reads code once, then has an internal cycle. */
        afterWai = false;
        cyc += fs + SNES_IO_CYCLES;
    } else if (s->nmiPending || (s->irqFlag && !pollI)) {
        bool nmi = s->nmiPending;
        if (nmi ? !SIGNAL_SEEN(s->nmiAt, s->nmiByWrite) : !SIGNAL_SEEN(s->irqAt, s->irqByWrite)) {
            /* Seen after one more instruction. */
            if (cyc >= budget) goto leave;
            force = true;
            goto dispatch;
        }
        /* The interrupt's first two cycles read code at PC. */
        cyc += 2 * fs;
    } else {
        goto leave;
    }
    if (s->nmiPending) {
        s->nmiPending = false;
        vector = e ? 0xFFFA : 0xFFEA;
    } else {
        vector = e ? 0xFFFE : 0xFFEE;
    }
    /* PB (native mode), PC and P pushed (B clear in emulation mode), then the vector in bank 0. */
    uint32_t pc = GETPC();
    if (!e) PUSH(PB >> 16);
    PUSH(pc >> 8);
    PUSH(pc & 0xFF);
    PUSH(PACK_P() & (e ? ~(uint32_t)P_X : 0xFF));
    pf = (pf | P_I) & ~(uint32_t)P_D;
    pollI = P_I;
    PB = 0;
    uint32_t lo = RD_BUS(vector, s->mdr);
    uint32_t hi = RD_BUS(vector + 1, lo);
    JUMP_FAR(lo | hi << 8);
    goto boundary;
}

leave:
    s->clock = cyc;
    cpu->lastCycle = (int8_t)LAST_LEN();
    cpu->iChanged = pollI != (pf & P_I);
    cpu->a = (uint16_t)A;
    cpu->x = (uint16_t)X;
    cpu->y = (uint16_t)Y;
    cpu->s = (uint16_t)S;
    cpu->d = (uint16_t)D;
    cpu->db = (uint8_t)(DB >> 16);
    cpu->pb = (uint8_t)(PB >> 16);
    cpu->pc = (uint16_t)GETPC();
    cpu->p = (uint8_t)PACK_P();
    cpu->e = (uint8_t)e;
    return;

#define MBITS 8
#include "cpu_ops_m.inc"
#undef MBITS
#define MBITS 16
#include "cpu_ops_m.inc"
#undef MBITS
#define XBITS 8
#include "cpu_ops_x.inc"
#undef XBITS
#define XBITS 16
#include "cpu_ops_x.inc"
#undef XBITS

    /* The addressing modes that read a pointer, shared by every operation and width. */
ea_dpi:
    EA_DPI();
    goto* tail;
ea_dpxi:
    EA_DPXI();
    goto* tail;
ea_dpiy_read:
    EA_DPIY(READ_PENALTY);
    goto* tail;
ea_dpiy_write:
    EA_DPIY(WRITE_PENALTY);
    goto* tail;
ea_dpil:
    EA_DPIL();
    goto* tail;
ea_dpily:
    EA_DPILY();
    goto* tail;
ea_sriy:
    EA_SRIY();
    goto* tail;

block_next:
    A = (A - 1) & 0xFFFF;
    if (A != 0xFFFF) {
        JUMP((GETPC() - 3) & 0xFFFF);
        NEXT_CHECKED;
    }
    NEXT;

    /* Branches and jumps. */
BPL:
    BRANCH(!(nz & 0x18000u));
BMI:
    BRANCH(nz & 0x18000u);
BVC:
    BRANCH(!v);
BVS:
    BRANCH(v);
BCC:
    BRANCH(!c);
BCS:
    BRANCH(c);
BNE:
    BRANCH(nz & 0xFFFFu);
BEQ:
    BRANCH(!(nz & 0xFFFFu));
BRA:
    BRANCH(1);
BRL : {
    uint32_t r = FETCH16();
    IO();
    JUMP((GETPC() + r) & 0xFFFF);
    NEXT_CHECKED;
}
JMP_abs : {
    uint32_t t = FETCH16();
    JUMP(t);
    NEXT_CHECKED;
}
JML_long : {
    uint32_t t = FETCH16();
    PB = FETCH() << 16;
    JUMP_FAR(t);
    NEXT_CHECKED;
}
JMP_ind : {
    uint32_t p = FETCH16();
    uint32_t lo = RD(p);
    ea = (p + 1) & 0xFFFF;
    uint32_t hi = RD(ea);
    JUMP(lo | hi << 8);
    NEXT_CHECKED;
}
JMP_indx : {
    uint32_t p = FETCH16();
    IO();
    p += X;
    uint32_t lo = RD(PB | (p & 0xFFFF));
    ea = PB | ((p + 1) & 0xFFFF);
    uint32_t hi = RD(ea);
    JUMP(lo | hi << 8);
    NEXT_CHECKED;
}
JML_ind : {
    uint32_t p = FETCH16();
    uint32_t lo = RD(p);
    uint32_t hi = RD((p + 1) & 0xFFFF);
    ea = (p + 2) & 0xFFFF;
    PB = RD(ea) << 16;
    JUMP_FAR(lo | hi << 8);
    NEXT_CHECKED;
}
JSR_abs : {
    uint32_t t = FETCH16();
    IO();
    uint32_t r = (GETPC() - 1) & 0xFFFF;
    PUSH(r >> 8);
    PUSH(r & 0xFF);
    JUMP(t);
    NEXT_CHECKED;
}
JSL : {
    uint32_t t = FETCH16();
    PUSHN(PB >> 16);
    IO();
    uint32_t bank = FETCH();
    uint32_t r = (GETPC() - 1) & 0xFFFF;
    PUSHN(r >> 8);
    PUSHN(r & 0xFF);
    FIX_S();
    PB = bank << 16;
    JUMP_FAR(t);
    NEXT_CHECKED;
}
JSR_indx : {
    uint32_t lo = FETCH();
    uint32_t r = GETPC();
    PUSHN(r >> 8);
    PUSHN(r & 0xFF);
    uint32_t p = (lo | FETCH() << 8) + X;
    IO();
    uint32_t tlo = RD(PB | (p & 0xFFFF));
    ea = PB | ((p + 1) & 0xFFFF);
    uint32_t thi = RD(ea);
    FIX_S();
    JUMP(tlo | thi << 8);
    NEXT_CHECKED;
}
RTS : {
    IO();
    IO();
    uint32_t lo = PULL();
    uint32_t hi = PULL();
    IO();
    JUMP(((lo | hi << 8) + 1) & 0xFFFF);
    NEXT_CHECKED;
}
RTL : {
    IO();
    IO();
    uint32_t lo = PULLN();
    uint32_t hi = PULLN();
    PB = PULLN() << 16;
    FIX_S();
    JUMP_FAR(((lo | hi << 8) + 1) & 0xFFFF);
    NEXT_CHECKED;
}
RTI : {
    IO();
    IO();
    UNPACK_P(PULL());
    pollI = pf & P_I;
    MODE_CHANGED();
    uint32_t lo = PULL();
    uint32_t hi = PULL();
    if (!e) PB = PULL() << 16;
    JUMP_FAR(lo | hi << 8);
    NEXT_CHECKED;
}
BRK:
COP : {
    uint32_t cop = pcp[-1] == 0x02;
    FETCH();
    uint32_t pc = GETPC();
    if (!e) PUSH(PB >> 16);
    PUSH(pc >> 8);
    PUSH(pc & 0xFF);
    PUSH(PACK_P());
    pf = (pf | P_I) & ~(uint32_t)P_D;
    pollI = P_I;
    PB = 0;
    uint32_t vector = cop ? (e ? 0xFFF4 : 0xFFE4) : (e ? 0xFFFE : 0xFFE6);
    uint32_t lo = RD(vector);
    uint32_t hi = RD(vector + 1);
    JUMP_FAR(lo | hi << 8);
    NEXT_CHECKED;
}

    /* The stack. */
PHP:
    IO();
    PUSH(PACK_P());
    NEXT;
PLP:
    IO();
    IO();
    pollI = pf & P_I;
    UNPACK_P(PULL());
    MODE_CHANGED();
    NEXT;
PHD:
    IO();
    PUSHN(D >> 8);
    PUSHN(D & 0xFF);
    FIX_S();
    NEXT;
PLD : {
    IO();
    IO();
    uint32_t lo = PULLN();
    D = lo | PULLN() << 8;
    FIX_S();
    nz = D;
    SET_DPMASK();
    NEXT;
}
PHB:
    IO();
    PUSH(DB >> 16);
    NEXT;
PLB:
    IO();
    IO();
    val = PULLN();
    FIX_S();
    DB = val << 16;
    nz = val << 8;
    NEXT;
PHK:
    IO();
    PUSH(PB >> 16);
    NEXT;
PEA : {
    uint32_t t = FETCH16();
    PUSHN(t >> 8);
    PUSHN(t & 0xFF);
    FIX_S();
    NEXT;
}
PEI : {
    uint32_t o = FETCH();
    DLPEN();
    uint32_t lo = RD(DPN(o));
    uint32_t hi = RD(DPN(o + 1));
    PUSHN(hi);
    PUSHN(lo);
    FIX_S();
    NEXT;
}
PER : {
    uint32_t r = FETCH16();
    IO();
    r = (GETPC() + r) & 0xFFFF;
    PUSHN(r >> 8);
    PUSHN(r & 0xFF);
    FIX_S();
    NEXT;
}

    /* Flags and registers. */
CLC:
    IO();
    c = 0;
    NEXT;
SEC:
    IO();
    c = 1;
    NEXT;
CLI:
    IO();
    pollI = pf & P_I;
    pf &= ~(uint32_t)P_I;
    pclimit = 0;
    NEXT;
SEI:
    IO();
    pollI = pf & P_I;
    pf |= P_I;
    pclimit = 0;
    NEXT;
CLV:
    IO();
    v = 0;
    NEXT;
CLD:
    IO();
    pf &= ~(uint32_t)P_D;
    NEXT;
SED:
    IO();
    pf |= P_D;
    NEXT;
REP : {
    uint32_t m = FETCH();
    IO();
    pollI = pf & P_I;
    UNPACK_P(PACK_P() & ~m);
    MODE_CHANGED();
    NEXT;
}
SEP : {
    uint32_t m = FETCH();
    IO();
    pollI = pf & P_I;
    UNPACK_P(PACK_P() | m);
    MODE_CHANGED();
    NEXT;
}
XCE : {
    IO();
    uint32_t t = c;
    c = e;
    e = t;
    if (e) {
        pf |= P_M | P_X;
        S = 0x100 | (S & 0xFF);
    }
    SET_DPMASK();
    MODE_CHANGED();
    NEXT;
}
TCS:
    IO();
    S = e ? 0x100 | (A & 0xFF) : A;
    NEXT;
TSC:
    IO();
    A = S;
    nz = A;
    NEXT;
TCD:
    IO();
    D = A;
    nz = D;
    SET_DPMASK();
    NEXT;
TDC:
    IO();
    A = D;
    nz = A;
    NEXT;
TXS:
    IO();
    S = e ? 0x100 | (X & 0xFF) : X;
    NEXT;
XBA:
    IO();
    IO();
    A = (A >> 8) | (A & 0xFF) << 8;
    nz = (A & 0xFF) << 8;
    NEXT;
NOP:
    IO();
    NEXT;
WDM:
    FETCH();
    NEXT;
WAI : {
    IO();
    IO();
    /* A signal seen at the start of the last cycle ends WAI at once. */
    uint32_t poll = s->lineStart + (uint32_t)cyc - SNES_IO_CYCLES;
    if ((s->nmiPending && (int32_t)(poll - s->nmiAt) >= 0) ||
        (s->irqFlag && (int32_t)(poll - s->irqAt) >= 0)) {
        afterWai = INTERRUPT_PENDING();
        pclimit = 0;
        NEXT;
    }
    cpu->waiting = 1;
    cpu->waitPhase = (uint8_t)((s->lineStart + (uint32_t)cyc) % 6);
    goto leave;
}
STP:
    IO();
    IO();
    cpu->stopped = 1;
    goto leave;
}

void snes_cpu_power(Snes* s) {
    __builtin_memset(&s->cpu, 0, sizeof s->cpu);
    s->cpu.s = 0x01FF;
    s->cpu.p = P_M | P_X | P_I;
    snes_cpu_reset(s);
}

/* The reset: emulation mode, 8-bit registers, interrupts off, the stack in page 1, then the
   vector at $FFFC. */
void snes_cpu_reset(Snes* s) {
    SnesCpu* cpu = &s->cpu;
    cpu->e = 1;
    cpu->p = (uint8_t)((cpu->p | P_M | P_X | P_I) & ~P_D);
    cpu->x &= 0xFF;
    cpu->y &= 0xFF;
    cpu->s = (uint16_t)(0x100 | (cpu->s & 0xFF));
    cpu->d = 0;
    cpu->db = 0;
    cpu->pb = 0;
    cpu->pc = (uint16_t)(snes_peek(s, 0xFFFC) | snes_peek(s, 0xFFFD) << 8);
    cpu->waiting = 0;
    cpu->stopped = 0;
    cpu->iChanged = 0;
}
