// The scheduler of lines and frames, and the sound CPU's ports.
#include "machine.h"

#include <gtest/gtest.h>

namespace {

TestMachine stopped(bool pal = false) {
    TestMachine m;
    m.pal = pal;
    m.rom[0] = 0xDB; // STP
    m.setVector(0xFFFC, 0x8000);
    m.power();
    return m;
}

TEST(Scheduler, NtscFramesWithTheShortLineEveryOtherFrame) {
    TestMachine m = stopped();
    snes_run_frame(m.s.get());
    uint32_t t0 = snes_now(m.s.get());
    snes_run_frame(m.s.get());
    uint32_t t1 = snes_now(m.s.get());
    snes_run_frame(m.s.get());
    uint32_t t2 = snes_now(m.s.get());
    EXPECT_EQ(m.s->line, 225);
    EXPECT_EQ(t2 - t0, 2u * 262 * 1364 - 4);
    EXPECT_TRUE(t1 - t0 == 262 * 1364 || t1 - t0 == 262 * 1364 - 4);
}

TEST(Scheduler, PalFrames) {
    TestMachine m = stopped(true);
    snes_run_frame(m.s.get());
    uint32_t t0 = snes_now(m.s.get());
    snes_run_frame(m.s.get());
    EXPECT_EQ(snes_now(m.s.get()) - t0, 312u * 1364);
}

TEST(Scheduler, OverscanMovesVerticalBlankTo240) {
    TestMachine m = stopped();
    m.writeIo(0x2133, 0x04);
    snes_run_frame(m.s.get());
    snes_run_frame(m.s.get());
    EXPECT_EQ(m.s->line, 240);
}

TEST(Scheduler, NmiAtVerticalBlank) {
    TestMachine m;
    m.rom[0] = 0xCB; // WAI
    m.rom[1] = 0x80; // BRA -3
    m.rom[2] = 0xFD;
    m.rom[0x1000] = 0x40; // RTI at $9000
    m.setVector(0xFFFC, 0x8000);
    m.setVector(0xFFFA, 0x9000);
    m.power();
    m.writeIo(0x4200, 0x80);
    snes_run_frame(m.s.get());
    snes_run_frame(m.s.get()); // the first frame's NMI has been taken in this one
    EXPECT_EQ(m.s->cpu.s, 0x01FF);
    EXPECT_TRUE(m.s->nmiFlag);
    EXPECT_TRUE(m.s->nmiPending);
    m.s->nmiPending = false;
    m.writeIo(0x4200, 0x00);
    snes_run_frame(m.s.get());
    EXPECT_FALSE(m.s->nmiPending);
}

// The line on which the timer IRQ rises, recorded by the line hook.
void recordIrq(Snes* s, unsigned line, void* ctx) {
    auto* lines = static_cast<std::vector<unsigned>*>(ctx);
    if (s->irqFlag) {
        lines->push_back(line);
        s->irqFlag = false;
    }
}

TEST(Scheduler, TimerIrqModes) {
    struct Case {
        uint8_t nmitimen;
        uint16_t htime, vtime;
        std::vector<unsigned> lines;
    } cases[] = {
        {0x20, 0, 5, {5}},
        {0x30, 100, 7, {7}},
        {0x30, 300, 7, {8}}, // after line 7's hook
        {0x10, 100, 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        TestMachine m = stopped();
        std::vector<unsigned> lines;
        m.s->lineHook = recordIrq;
        m.s->lineHookCtx = &lines;
        m.writeIo(0x4207, (uint8_t)c.htime);
        m.writeIo(0x4208, (uint8_t)(c.htime >> 8));
        m.writeIo(0x4209, (uint8_t)c.vtime);
        m.writeIo(0x420A, (uint8_t)(c.vtime >> 8));
        m.writeIo(0x4200, c.nmitimen);
        snes_run_frame(m.s.get());
        lines.resize(std::min(lines.size(), c.lines.size()));
        EXPECT_EQ(lines, c.lines) << +c.nmitimen;
    }
}

TEST(Scheduler, DmaTimeLetsTheLinesGoOn) {
    TestMachine m = stopped();
    m.writeIo(0x2100, 0x80);
    m.writeIo(0x4300, 0x01);
    m.writeIo(0x4301, 0x18);
    m.writeIo(0x4305, 0x00);
    m.writeIo(0x4306, 0x40); // 16 KiB: 96 lines of DMA
    m.startDma(0x01);
    EXPECT_GE(m.s->line, 96);
    EXPECT_LT(m.s->clock, m.s->lineLength);
}

// The sound CPU's boot handshake, an upload and the jump, answered without a sound CPU.
TEST(Apu, BootUploadAndJump) {
    TestMachine m;
    m.power();
    EXPECT_EQ(m.readIo(0x2140), 0xAA);
    EXPECT_EQ(m.readIo(0x2141), 0xBB);
    // The kick: a block to $0200 follows.
    m.writeIo(0x2142, 0x00);
    m.writeIo(0x2143, 0x02);
    m.writeIo(0x2141, 0x01);
    m.writeIo(0x2140, 0xCC);
    EXPECT_EQ(m.readIo(0x2140), 0xCC);
    // Bytes with their indexes; a stale index is not echoed.
    for (unsigned i = 0; i < 300; i++) {
        m.writeIo(0x2141, (uint8_t)i);
        m.writeIo(0x2140, (uint8_t)i);
        EXPECT_EQ(m.readIo(0x2140), (uint8_t)i);
    }
    m.writeIo(0x2140, 0x20);
    EXPECT_EQ(m.readIo(0x2140), (uint8_t)299);
    // A new block (index + 2, $2141 not 0), then the jump ($2141 = 0).
    m.writeIo(0x2141, 0x01);
    m.writeIo(0x2140, (uint8_t)(299 + 2));
    EXPECT_EQ(m.readIo(0x2140), (uint8_t)(299 + 2));
    m.writeIo(0x2140, 0x00);
    EXPECT_EQ(m.readIo(0x2140), 0x00);
    m.writeIo(0x2141, 0x00);
    m.writeIo(0x2140, 0x02);
    EXPECT_EQ(m.readIo(0x2140), 0x02);
    EXPECT_EQ(m.s->apuState, SNES_APU_RUNNING);
    // The driver's ports echo.
    m.writeIo(0x2142, 0x5A);
    EXPECT_EQ(m.readIo(0x2142), 0x5A);
    snes_reset(m.s.get());
    EXPECT_EQ(m.readIo(0x2140), 0xAA);
}

} // namespace
