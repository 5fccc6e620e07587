// $4200-$421F and the serial joypad ports.
#include "machine.h"

#include <gtest/gtest.h>

namespace {

// Advances the clock by master cycles without running the CPU.
void wait(TestMachine& m, int cycles) {
    m.s->clock += cycles;
    snes_sync(m.s.get());
}

TEST(Math, MultiplyShowsItsStepsThenTheProduct) {
    TestMachine m;
    m.power();
    m.writeIo(0x4202, 0xEB);
    m.writeIo(0x4203, 0xB7);
    // No step yet: the product is 0 and $4214 holds the operands.
    EXPECT_EQ(m.readIo(0x4216), 0x00);
    // The first operand is shifted out of $4214 one bit per step, and each 1 bit adds the second
    // operand, shifted left by the step number, to the product.
    EXPECT_EQ(m.readIo(0x4214), 0xEB);
    // Three steps (7 master cycles each) into a new multiply.
    wait(m, 8 * 7);
    m.writeIo(0x4203, 0xB7);
    wait(m, 21);
    // The lowest three bits of $EB are 1, 1, 0, so the sum so far is $B7 + 2 * $B7 = $0225.
    EXPECT_EQ(m.readIo(0x4216), 0x25);
    EXPECT_EQ(m.readIo(0x4217), 0x02);
    wait(m, 8 * 7);
    EXPECT_EQ(m.readIo(0x4216), 0xFD);
    EXPECT_EQ(m.readIo(0x4217), 0xA7);
    // After eight steps $EB has been shifted out and $B7 has moved down into its place.
    EXPECT_EQ(m.readIo(0x4214), 0xB7);
    EXPECT_EQ(m.readIo(0x4215), 0x00);
}

TEST(Math, DivideAndDivideByZero) {
    TestMachine m;
    m.power();
    m.writeIo(0x4204, 0x5F);
    m.writeIo(0x4205, 0xE3);
    m.writeIo(0x4206, 0x1B);
    // A division takes 16 steps of 7 master cycles. $E35F / $1B is 58207 / 27 = 2155 ($086B),
    // remainder 22 ($16).
    wait(m, 16 * 7);
    EXPECT_EQ(m.readIo(0x4214) | m.readIo(0x4215) << 8, 0x086B);
    EXPECT_EQ(m.readIo(0x4216) | m.readIo(0x4217) << 8, 0x0016);
    // Writing the divisor starts a division with the dividend still in place. By zero, the
    // quotient is all ones and the remainder is the dividend.
    m.writeIo(0x4206, 0);
    wait(m, 16 * 7);
    EXPECT_EQ(m.readIo(0x4214) | m.readIo(0x4215) << 8, 0xFFFF);
    EXPECT_EQ(m.readIo(0x4216) | m.readIo(0x4217) << 8, 0xE35F);
}

TEST(Math, StartWhileRunningOnlyClearsTheProduct) {
    TestMachine m;
    m.power();
    m.writeIo(0x4202, 0x02);
    m.writeIo(0x4203, 0x03);
    m.writeIo(0x4203, 0x05);
    wait(m, 8 * 7);
    // A finished multiply leaves its second operand here, so 3 and not 5 shows that the first
    // multiply ran on with its own operands.
    EXPECT_EQ(m.readIo(0x4214), 0x03);
}

TEST(Interrupts, FlagsClearWhenRead) {
    TestMachine m;
    m.power();
    m.s->line = m.s->vblankLine; // the NMI flag is up in the vertical blank
    m.s->nmiFlag = true;
    m.s->irqFlag = true;
    m.s->mdr = 0x00;
    // The mask keeps the NMI flag in bit 7, which the read clears, and the CPU version in the low
    // four bits; bits 4-6 are not driven by the register.
    EXPECT_EQ(m.readIo(0x4210) & 0x8F, 0x82);
    EXPECT_EQ(m.readIo(0x4210) & 0x8F, 0x02);
    EXPECT_EQ(m.readIo(0x4211) & 0x80, 0x80);
    EXPECT_EQ(m.readIo(0x4211) & 0x80, 0x00);
}

// An NMI is signalled when flag and enable become true together, not while they stay so. The
// pending mark is cleared by hand, as no CPU runs here to take it.
TEST(Interrupts, EnablingNmiWithTheFlagUpSignalsOne) {
    TestMachine m;
    m.power();
    m.s->line = m.s->vblankLine;
    m.s->nmiFlag = true;
    m.writeIo(0x4200, 0x80);
    EXPECT_TRUE(m.s->nmiPending);
    m.s->nmiPending = false;
    m.writeIo(0x4200, 0x80); // no edge
    EXPECT_FALSE(m.s->nmiPending);
}

TEST(Interrupts, DisablingTimerIrqsDropsTheLine) {
    TestMachine m;
    m.power();
    m.writeIo(0x4200, 0x10);
    m.s->irqFlag = true;
    // With both timer enable bits (4 and 5) at 0, a request already raised is withdrawn.
    m.writeIo(0x4200, 0x00);
    EXPECT_FALSE(m.s->irqFlag);
}

TEST(Joypad, SerialPortsShiftOutButtonsThenOnes) {
    TestMachine m;
    m.power();
    snes_set_joypad(m.s.get(), 0, SNES_PAD_B | SNES_PAD_START | SNES_PAD_R);
    snes_set_joypad(m.s.get(), 1, SNES_PAD_Y);
    m.writeIo(0x4016, 1);
    EXPECT_EQ(m.readIo(0x4016) & 1, 1); // strobe held: B again and again
    EXPECT_EQ(m.readIo(0x4016) & 1, 1);
    // With the strobe low each read shifts the pad by one. B comes first, so after 16 reads it
    // stands in bit 15, in the layout of the SNES_PAD values.
    m.writeIo(0x4016, 0);
    unsigned pad1 = 0, pad2 = 0;
    for (int i = 0; i < 16; i++) {
        pad1 = pad1 << 1 | (m.readIo(0x4016) & 1);
        pad2 = pad2 << 1 | (m.readIo(0x4017) & 1);
    }
    EXPECT_EQ(pad1, SNES_PAD_B | SNES_PAD_START | SNES_PAD_R);
    EXPECT_EQ(pad2, SNES_PAD_Y);
    EXPECT_EQ(m.readIo(0x4016) & 1, 1);
    // Bits 2-4 of $4017 read as ones whatever the pad sends.
    EXPECT_EQ(m.readIo(0x4017) & 0x1C, 0x1C);
}

TEST(Joypad, AutomaticReadAtVerticalBlank) {
    TestMachine m;
    m.rom[0] = 0xDB; // STP at the reset vector
    m.setVector(0xFFFC, 0x8000);
    m.power();
    snes_set_joypad(m.s.get(), 0, SNES_PAD_A | SNES_PAD_LEFT);
    m.writeIo(0x4200, 0x01);
    snes_run_frame(m.s.get());
    EXPECT_EQ(m.s->line, 225);
    // The read starts a little into the line and keeps $4212 bit 0 up for about three lines.
    wait(m, 200);
    EXPECT_EQ(m.readIo(0x4212) & 0x81, 0x81);
    // The buttons can already be read while the busy bit is up: $4218 has the low byte of pad 1,
    // $4219 the high byte, and $421A belongs to pad 2.
    EXPECT_EQ(m.readIo(0x4218), SNES_PAD_A);
    EXPECT_EQ(m.readIo(0x4219), SNES_PAD_LEFT >> 8);
    EXPECT_EQ(m.readIo(0x421A), 0);
    wait(m, 4 * 1364);
    EXPECT_EQ(m.readIo(0x4212) & 0x01, 0x00);
}

TEST(Status, VerticalAndHorizontalBlankFlags) {
    TestMachine m;
    m.rom[0] = 0xDB;
    m.setVector(0xFFFC, 0x8000);
    m.power();
    // 400 master cycles are dot 100, inside the picture; 720 more make dot 280, in the horizontal
    // blank (bit 6) but not the vertical one (bit 7).
    wait(m, 100 * 4);
    EXPECT_EQ(m.readIo(0x4212) & 0xC0, 0x00);
    wait(m, 180 * 4);
    EXPECT_EQ(m.readIo(0x4212) & 0xC0, 0x40);
    snes_run_frame(m.s.get());
    EXPECT_EQ(m.readIo(0x4212) & 0x80, 0x80);
}

} // namespace
