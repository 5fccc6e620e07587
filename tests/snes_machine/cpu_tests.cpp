// The 65816, one instruction at a time: registers, memory and master cycles before and after.
// Code runs from WRAM at $00:1000 (8 master cycles a byte); data in WRAM also takes 8, internal
// cycles 6, the ROM's vectors 8.
#include "machine.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {

// The state a row starts from when it names nothing: native mode with 8-bit A and index registers
// (P = $30), the stack at the top of page 1, and DB = $7E, so that an absolute operand such as
// $2000 lands in WRAM at $7E:2000 rather than on the registers of bank 0.
struct Regs {
    uint16_t a = 0, x = 0, y = 0, s = 0x01FF, d = 0, pc = 0x1000;
    uint8_t db = 0x7E, pb = 0, p = 0x30, e = 0;
};

// "a=1234 p=30 e=1" sets registers; "7e2000=12" sets or expects memory.
void apply(const std::string& text, Regs& r, std::map<uint32_t, uint8_t>& memory) {
    // Items are split at white space and each value is read as hexadecimal without a prefix. Only
    // what the text names is changed, so the caller's r and memory supply the rest, and an empty
    // text changes nothing.
    std::istringstream in(text);
    std::string item;
    while (in >> item) {
        size_t eq = item.find('=');
        std::string key = item.substr(0, eq);
        unsigned long value = std::stoul(item.substr(eq + 1), nullptr, 16);
        // Register names are matched before addresses, and a, d, e and db are also valid
        // hexadecimal. A memory address that could be mistaken for one needs leading zeros:
        // 00db=12 sets a byte, db=12 sets the data bank.
        if (key == "a")
            r.a = (uint16_t)value;
        else if (key == "x")
            r.x = (uint16_t)value;
        else if (key == "y")
            r.y = (uint16_t)value;
        else if (key == "s")
            r.s = (uint16_t)value;
        else if (key == "d")
            r.d = (uint16_t)value;
        else if (key == "pc")
            r.pc = (uint16_t)value;
        else if (key == "db")
            r.db = (uint8_t)value;
        else if (key == "pb")
            r.pb = (uint8_t)value;
        else if (key == "p")
            r.p = (uint8_t)value;
        else if (key == "e")
            r.e = (uint8_t)value;
        else
            memory[(uint32_t)std::stoul(key, nullptr, 16)] = (uint8_t)value;
    }
}

// One instruction with its starting state and its expected outcome. The after text is a difference
// from before: a register it leaves out must come through unchanged, while a memory byte it leaves
// out is not checked at all.
struct Vector {
    const char* name;
    const char* code;   // at $00:1000
    const char* before; // registers and memory
    const char* after;  // what changes
    int cycles;
};

// P reads as a sum of flags: N 80, V 40, M 20, X 10, D 08, I 04, Z 02, C 01, so p=B0 is the
// default 30 with N set. Cycles add up by access: LDA (dp),Y crossing a page is two code bytes
// (16), two pointer bytes (16), the index cycle (6) and one data byte (8), 46 in all. The
// interrupt rows expect PC at $9000 + 16 * (vector - $FFE0), so native BRK, through $FFE6, ends at
// $9060.
const Vector vectors[] = {
    // Loads and widths.
    {"LDA # 8-bit keeps B", "A9 34", "a=1200", "a=1234 pc=1002", 16},
    {"LDA # 16-bit", "A9 34 12", "p=00", "a=1234 pc=1003", 24},
    {"LDA # zero sets Z", "A9 00", "a=FF55", "a=FF00 p=32 pc=1002", 16},
    {"LDA dp, DL not 0 costs a cycle", "A5 10", "d=0001 0011=80", "a=0080 p=B0 pc=1002", 30},
    {"LDA dp,X wraps in the page in emulation mode", "B5 F0", "e=1 x=20 0010=42 0110=99", "a=0042 pc=1002",
     30},
    {"LDA dp,X leaves the page in native mode", "B5 F0", "x=20 0010=42 0110=99", "a=0099 p=B0 pc=1002", 30},
    {"LDA dp,X leaves the page in emulation mode when DL is not 0", "B5 F0",
     "e=1 d=0101 x=20 0211=55 0111=99", "a=0055 pc=1002", 36},
    {"LDA abs,X crossing a page", "BD FF 20", "x=01 7e2100=11", "a=0011 pc=1003", 38},
    {"LDA abs,X in the page", "BD 00 20", "x=01 7e2001=11", "a=0011 pc=1003", 32},
    {"LDA abs,X with 16-bit X", "BD 00 20", "p=20 x=0001 7e2001=11", "a=0011 p=20 pc=1003", 38},
    {"LDA abs,X 16-bit into the next bank", "BD FF FF", "p=00 x=0002 7f0001=34 7f0002=12", "a=1234 pc=1003",
     46},
    {"LDA long,X", "BF F0 FF 7E", "x=20 7f0010=77", "a=0077 pc=1004", 40},
    {"LDA (dp),Y crossing a page", "B1 20", "y=20 0020=F0 0021=30 7e3110=66", "a=0066 pc=1002", 46},
    {"LDA (dp),Y 16-bit into the next bank", "B1 20", "p=00 y=0002 0020=FF 0021=FF 7f0001=CD 7f0002=AB",
     "a=ABCD p=80 pc=1002", 54},
    {"LDA [dp],Y", "B7 20", "y=05 0020=00 0021=30 0022=7F 7f3005=44", "a=0044 pc=1002", 48},
    {"LDA (dp,X) pointer wraps in the page in emulation mode", "A1 FE",
     "e=1 x=01 00ff=34 0000=12 0100=56 7e1234=99", "a=0099 p=B0 pc=1002", 46},
    {"LDA (dp) pointer wraps in the page in emulation mode", "B2 FF", "e=1 00ff=34 0000=12 0100=56 7e1234=98",
     "a=0098 p=B0 pc=1002", 40},
    {"LDA [dp] pointer wraps in the page in emulation mode", "A7 FF",
     "e=1 00ff=00 0000=20 0001=7F 0100=7E 7f2000=21", "a=0021 pc=1002", 48},
    {"LDA sr,S", "A3 02", "s=01F0 01f2=5A", "a=005A pc=1002", 30},
    {"LDA (sr,S),Y", "B3 02", "s=01F0 y=03 01f2=00 01f3=20 7e2003=3C", "a=003C pc=1002", 52},
    {"LDA dp 16-bit wraps in bank 0", "A5 FF", "p=00 d=FF00 0000=12", "a=1291 pc=1002", 32},
    // Arithmetic and logic.
    {"ADC overflow", "69 50", "a=0050", "a=00A0 p=F0 pc=1002", 16},
    {"ADC 16-bit carry out", "69 01 00", "p=00 a=FFFF", "a=0000 p=03 pc=1003", 24},
    {"ADC decimal", "69 38", "p=38 a=0045", "a=0083 p=F8 pc=1002", 16},
    {"ADC decimal 16-bit", "69 01 00", "p=08 a=9999", "a=0000 p=0B pc=1003", 24},
    {"SBC decimal borrow", "E9 01", "p=39 a=0000", "a=0099 p=B8 pc=1002", 16},
    {"SBC binary", "E9 01", "p=31 a=0080", "a=007F p=71 pc=1002", 16},
    {"CMP equal", "C9 10", "a=0010", "p=33 pc=1002", 16},
    {"CMP 16-bit less", "C9 00 80", "p=00 a=1234", "p=80 pc=1003", 24},
    {"AND", "29 0F", "a=00F3", "a=0003 pc=1002", 16},
    {"ORA", "09 80", "a=0001", "a=0081 p=B0 pc=1002", 16},
    {"EOR 16-bit", "49 FF FF", "p=00 a=FFFF", "a=0000 p=02 pc=1003", 24},
    {"BIT # changes only Z", "89 00", "p=F0 a=00FF", "p=F2 pc=1002", 16},
    {"BIT dp takes N and V from memory", "24 10", "a=0000 0010=C0", "p=F2 pc=1002", 24},
    {"BIT abs,X 16-bit", "3C 00 20", "p=00 x=0000 a=0001 7e2000=01 7e2001=40", "p=40 pc=1003", 46},
    // Read-modify-write.
    {"INC dp 16-bit", "E6 10", "p=00 0010=FF 0011=FF", "p=02 0010=00 0011=00 pc=1002", 54},
    {"ASL abs,X", "1E 00 20", "x=00 7e2000=81", "p=31 7e2000=02 pc=1003", 52},
    {"ROL A through carry", "2A", "p=31 a=0080", "a=0001 p=31 pc=1001", 14},
    {"ROR dp", "66 10", "p=31 0010=02", "p=B0 0010=81 pc=1002", 38},
    {"LSR A 16-bit", "4A", "p=00 a=0001", "a=0000 p=03 pc=1001", 14},
    {"DEC abs", "CE 00 20", "7e2000=00", "p=B0 7e2000=FF pc=1003", 46},
    {"TSB dp", "04 10", "a=000F 0010=F0", "p=32 0010=FF pc=1002", 38},
    {"TRB abs", "1C 00 20", "a=000F 7e2000=FF", "7e2000=F0 pc=1003", 46},
    {"INC A", "1A", "a=00FF", "a=0000 p=32 pc=1001", 14},
    // Stores.
    {"STZ abs 16-bit", "9C 00 20", "p=00 7e2000=11 7e2001=22", "7e2000=00 7e2001=00 pc=1003", 40},
    {"STA (dp),Y always takes the index cycle", "91 20", "a=0055 0020=00 0021=20", "7e2000=55 pc=1002", 46},
    {"STA long", "8F 34 12 7F", "a=00AB", "7f1234=AB pc=1004", 40},
    {"STX dp,Y", "96 10", "x=0042 y=0001", "0011=42 pc=1002", 30},
    {"STY abs 16-bit", "8C 00 20", "p=20 y=1234", "7e2000=34 7e2001=12 pc=1003", 40},
    // Index registers.
    {"LDX abs,Y with 16-bit Y takes the index cycle", "BE 00 20", "p=20 y=0001 7e2001=34 7e2002=12",
     "x=1234 p=20 pc=1003", 46},
    {"LDY # 16-bit", "A0 00 80", "p=20", "y=8000 p=A0 pc=1003", 24},
    {"CPX # 16-bit", "E0 34 12", "p=20 x=1234", "p=23 pc=1003", 24},
    {"CPY dp", "C4 10", "y=0010 0010=20", "p=B0 pc=1002", 24},
    {"INX wraps at 8 bits", "E8", "x=00FF", "x=0000 p=32 pc=1001", 14},
    {"DEY 16-bit", "88", "p=20 y=0000", "y=FFFF p=A0 pc=1001", 14},
    {"TAX 8-bit index from 16-bit A", "AA", "p=10 a=1234", "x=0034 pc=1001", 14},
    {"TXA 8-bit A keeps B", "8A", "p=20 a=FF00 x=1234", "a=FF34 p=20 pc=1001", 14},
    {"TXY 16-bit", "9B", "p=00 x=8000", "y=8000 p=80 pc=1001", 14},
    {"TSX 8-bit", "BA", "s=01F3", "x=00F3 p=B0 pc=1001", 14},
    // Transfers that ignore the widths.
    {"TCS in emulation mode keeps page 1", "1B", "e=1 a=1234", "s=0134 pc=1001", 14},
    {"TXS native", "9A", "p=20 x=1234", "s=1234 pc=1001", 14},
    {"TSC is 16-bit with 8-bit A", "3B", "s=01FF", "a=01FF p=30 pc=1001", 14},
    {"TDC is 16-bit", "7B", "d=8000", "a=8000 p=B0 pc=1001", 14},
    {"TCD", "5B", "a=0000 d=1234", "d=0000 p=32 pc=1001", 14},
    {"XBA sets N and Z from the new low byte", "EB", "a=1280", "a=8012 pc=1001", 20},
    // The processor status and modes.
    {"REP cannot clear M and X in emulation mode", "C2 34", "e=1 p=34", "p=30 pc=1002", 22},
    {"SEP #$10 drops the index registers' high bytes", "E2 10", "p=00 x=1234 y=5678",
     "p=10 x=0034 y=0078 pc=1002", 22},
    {"XCE into native mode", "FB", "e=1 p=34", "e=0 p=35 pc=1001", 14},
    {"XCE into emulation mode", "FB", "p=01 s=1234 x=1234", "e=1 p=30 s=0134 x=0034 pc=1001", 14},
    {"PLP in native mode setting X", "28", "p=00 s=01FE x=1234 01ff=10", "p=10 s=01FF x=0034 pc=1001", 28},
    {"PHP", "08", "p=C3", "s=01FE 01ff=C3 pc=1001", 22},
    {"CLC SEC CLV", "18", "p=71", "p=70 pc=1001", 14},
    // The stack.
    {"PHA 16-bit", "48", "p=00 a=1234", "s=01FD 01ff=12 01fe=34 pc=1001", 30},
    {"PLA 8-bit", "68", "s=01FE 01ff=80", "s=01FF a=0080 p=B0 pc=1001", 28},
    {"PHA wraps in page 1 in emulation mode", "48", "e=1 s=0100 a=0042", "s=01FF 0100=42 pc=1001", 22},
    {"PHD", "0B", "d=1234", "s=01FD 01ff=12 01fe=34 pc=1001", 30},
    {"PLD", "2B", "s=01FD 01fe=00 01ff=80", "s=01FF d=8000 p=B0 pc=1001", 36},
    {"PLB", "AB", "s=01FE 01ff=00", "s=01FF db=00 p=32 pc=1001", 28},
    {"PHK", "4B", "", "s=01FE 01ff=00 pc=1001", 22},
    {"PEA", "F4 34 12", "", "s=01FD 01ff=12 01fe=34 pc=1003", 40},
    {"PEI", "D4 10", "0010=34 0011=12", "s=01FD 01ff=12 01fe=34 pc=1002", 48},
    {"PER", "62 10 00", "", "s=01FD 01ff=10 01fe=13 pc=1003", 46},
    {"PHX 16-bit", "DA", "p=20 x=1234", "s=01FD 01ff=12 01fe=34 pc=1001", 30},
    {"PLY 8-bit", "7A", "s=01FE 01ff=00", "s=01FF y=0000 p=32 pc=1001", 28},
    {"PEA leaves page 1 in emulation mode, then S returns", "F4 34 12", "e=1 s=0100",
     "s=01FE 0100=12 00ff=34 pc=1003", 40},
    // Jumps and branches.
    {"BNE not taken", "D0 05", "p=32", "pc=1002", 16},
    {"BNE taken", "D0 05", "", "pc=1007", 22},
    {"BEQ taken across a page in emulation mode", "F0 F0", "e=1 p=32", "pc=0FF2", 28},
    {"BEQ taken across a page in native mode", "F0 F0", "p=32", "pc=0FF2", 22},
    {"BMI taken on N set by BIT with Z", "30 02", "p=B2", "pc=1004", 22},
    {"BRA", "80 FE", "", "pc=1000", 22},
    {"BRL", "82 FD FF", "", "pc=1000", 30},
    {"JMP abs", "4C 34 12", "", "pc=1234", 24},
    {"JML long", "5C 56 34 7E", "", "pb=7E pc=3456", 32},
    {"JMP (abs) reads bank 0", "6C 00 01", "0100=78 0101=56", "pc=5678", 40},
    {"JMP (abs,X) reads the program bank", "7C 00 01", "x=02 0102=78 0103=56", "pc=5678", 46},
    {"JML [abs]", "DC 00 01", "0100=00 0101=20 0102=7E", "pb=7E pc=2000", 48},
    {"JSR abs pushes the last byte's address", "20 00 20", "", "s=01FD 01ff=10 01fe=02 pc=2000", 46},
    {"JSR (abs,X)", "FC 00 01", "x=02 0102=78 0103=56", "s=01FD 01ff=10 01fe=02 pc=5678", 62},
    {"JSL", "22 00 30 7E", "", "s=01FC 01ff=00 01fe=10 01fd=03 pb=7E pc=3000", 62},
    {"RTS", "60", "s=01FD 01fe=02 01ff=20", "s=01FF pc=2003", 42},
    {"RTL", "6B", "s=01FC 01fd=FF 01fe=2F 01ff=7E", "s=01FF pb=7E pc=3000", 44},
    {"RTI native", "40", "p=04 s=01FB 01fc=31 01fd=00 01fe=20 01ff=7E", "p=31 s=01FF pb=7E pc=2000", 52},
    {"RTI emulation", "40", "e=1 p=34 s=01FC 01fd=01 01fe=00 01ff=20", "p=31 s=01FF pc=2000", 44},
    // Software interrupts: native pushes PB; the vectors differ by mode.
    {"BRK native", "00 EE", "p=39", "s=01FB 01ff=00 01fe=10 01fd=02 01fc=39 p=35 pc=9060", 64},
    {"BRK emulation", "00 EE", "e=1 p=38", "s=01FC 01ff=10 01fe=02 01fd=38 p=34 pc=91E0", 56},
    {"COP native", "02 EE", "", "s=01FB 01ff=00 01fe=10 01fd=02 01fc=30 p=34 pc=9040", 64},
    {"COP emulation", "02 EE", "e=1", "s=01FC 01ff=10 01fe=02 01fd=30 p=34 pc=9140", 56},
    // Block moves: one byte per execution, until A wraps.
    {"MVN moves a byte and runs again", "54 7F 7E", "p=00 a=0001 x=2000 y=3000 7e2000=5A",
     "a=0000 x=2001 y=3001 db=7F 7f3000=5A pc=1000", 52},
    {"MVN ends when A wraps", "54 7F 7E", "p=00 a=0000 x=2000 y=3000 7e2000=5A",
     "a=FFFF x=2001 y=3001 db=7F 7f3000=5A pc=1003", 52},
    {"MVP moves down with 8-bit index registers", "44 7F 7E", "p=10 a=0000 x=0000 y=0010 7e0000=A5",
     "a=FFFF x=00FF y=000F db=7F 7f0010=A5 pc=1003", 52},
    {"NOP", "EA", "", "pc=1001", 14},
    {"WDM skips its operand", "42 00", "", "pc=1002", 16},
};

class Cpu : public testing::TestWithParam<Vector> {};

// Runs one row on a machine of its own, so no state passes between rows. Both texts are parsed
// first, then code, memory and registers are put in place, one step is taken, and the result is
// compared with the expected state.
TEST_P(Cpu, Instruction) {
    const Vector& v = GetParam();
    TestMachine m;
    m.power();
    Regs before;
    std::map<uint32_t, uint8_t> memBefore, memAfter;
    apply(v.before, before, memBefore);
    // Starting the expected state as a copy of the first is what makes unnamed registers mean
    // unchanged. PHK, for instance, names only S, PC and a stack byte, yet A, X, Y, D, DB, PB, P
    // and E are still compared.
    Regs after = before;
    apply(v.after, after, memAfter);
    // The code goes in before the row's memory, so a row that names an address at $1000 and up
    // would overwrite its own instruction.
    m.poke(0x001000, hexBytes(v.code));
    for (auto [addr, value] : memBefore)
        m.poke(addr, {value});
    // The registers are set directly and nothing here trims them to the mode. A row has to give a
    // state the processor can be in: high bytes of X and Y at zero when P has the X flag, and S
    // within page 1 when e=1.
    SnesCpu& c = m.s->cpu;
    c.a = before.a, c.x = before.x, c.y = before.y, c.s = before.s, c.d = before.d, c.pc = before.pc;
    c.db = before.db, c.pb = before.pb, c.p = before.p, c.e = before.e;

    // The step has to come before the comparisons, since c refers to the live CPU. These are
    // EXPECTs rather than ASSERTs, so one failing row reports its cycles, registers and memory
    // together.
    EXPECT_EQ(m.step(), v.cycles);
    EXPECT_EQ(c.a, after.a);
    EXPECT_EQ(c.x, after.x);
    EXPECT_EQ(c.y, after.y);
    EXPECT_EQ(c.s, after.s);
    EXPECT_EQ(c.d, after.d);
    EXPECT_EQ(c.db, after.db);
    EXPECT_EQ(c.pb, after.pb);
    EXPECT_EQ(c.pc, after.pc);
    // The unary plus promotes the byte to int; without it the stream would print P as a character.
    EXPECT_EQ(c.p, after.p) << std::hex << "P " << +c.p;
    EXPECT_EQ(c.e, after.e);
    // Only the addresses in the after text are read back. A byte that an instruction must leave
    // alone is therefore checked only if the row repeats it there.
    for (auto [addr, value] : memAfter)
        EXPECT_EQ(m.peek(addr), value) << std::hex << "at " << addr;
}

// Test names may hold only letters, digits and underscores, and must be unique. Each other
// character becomes an underscore and the row's index is appended, so the first row is
// LDA___8_bit_keeps_B_0, and two rows with the same text would still differ.
std::string vectorName(const testing::TestParamInfo<Vector>& info) {
    std::string name;
    // The cast below matters because isalnum is undefined for negative values, which a plain char
    // can hold.
    for (const char* p = info.param.name; *p; p++)
        name += isalnum((unsigned char)*p) ? *p : '_';
    return name + "_" + std::to_string(info.index);
}

// The index in each name is the row's place in the table, so a row inserted in the middle renames
// all the tests after it.
INSTANTIATE_TEST_SUITE_P(Vectors, Cpu, testing::ValuesIn(vectors), vectorName);

// Hardware interrupts: entered at an instruction boundary (two reads of code at PC, the pushes,
// the vector), with the mode's vector, I set and D cleared; an IRQ waits while I is set, and CLI
// lets it in only after the next instruction; NMI goes first.
TEST(CpuInterrupts, NmiNativeAndEmulation) {
    // Both modes get the same test, and the two expected times differ by one push: two code reads,
    // three pushes and two vector reads make 7 * 8 = 56 cycles in emulation mode, and native mode
    // also pushes PB, for 64.
    for (uint8_t e : {0, 1}) {
        TestMachine m;
        m.power();
        m.s->cpu.e = e;
        m.s->cpu.p = 0x3B;
        m.s->cpu.pc = 0x1000;
        m.s->nmiPending = true;
        m.s->irqFlag = true;
        EXPECT_EQ(m.step(), e ? 56 : 64);
        EXPECT_EQ(m.s->cpu.pc, e ? 0x91A0 : 0x90A0);
        EXPECT_EQ(m.s->cpu.p & 0x0C, 0x04);
        // Entry has to consume the request, or the same NMI would be taken again at the next
        // boundary.
        EXPECT_FALSE(m.s->nmiPending);
        // Emulation mode pushes P with B clear.
        EXPECT_EQ(m.peek(e ? 0x01FD : 0x01FC), e ? 0x2B : 0x3B);
    }
}

TEST(CpuInterrupts, IrqWaitsForIClear) {
    TestMachine m;
    m.power();
    m.poke(0x1000, {0xEA, 0x58, 0xEA}); // NOP CLI NOP
    m.s->cpu.e = 0;
    m.s->cpu.p = 0x34;
    m.s->cpu.pc = 0x1000;
    m.s->irqFlag = true;
    m.step();
    EXPECT_EQ(m.s->cpu.pc, 0x1001);
    m.step(); // CLI: it looked at the IRQ with I still set
    EXPECT_EQ(m.s->cpu.pc, 0x1002);
    m.step(); // NOP, and the IRQ at the boundary after it
    EXPECT_EQ(m.s->cpu.pc, 0x90E0);
    // Native mode pushes PB at $01FF first, so the return address lies at $01FE and $01FD. It is
    // $1003, just past the second NOP, which shows that NOP ran before the interrupt was taken.
    EXPECT_EQ(m.peek(0x01FE), 0x10);
    EXPECT_EQ(m.peek(0x01FD), 0x03);
}

TEST(CpuInterrupts, WaiWakesOnIrqEvenWithISet) {
    TestMachine m;
    m.power();
    m.poke(0x1000, {0xCB, 0xEA}); // WAI NOP
    m.s->cpu.pc = 0x1000;
    m.s->cpu.p = 0x34;
    m.step();
    EXPECT_TRUE(m.s->cpu.waiting);
    // A waiting CPU reports zero cycles and stays where it is, so a caller that loops until some
    // time has passed would not advance by stepping alone.
    EXPECT_EQ(m.step(), 0);
    m.s->irqFlag = true;
    m.step();
    EXPECT_FALSE(m.s->cpu.waiting);
    // $1002 is one byte for WAI and one for the NOP after it: execution went on in line instead of
    // jumping to the handler.
    EXPECT_EQ(m.s->cpu.pc, 0x1002);
}

TEST(CpuInterrupts, StpStopsUntilReset) {
    TestMachine m;
    m.power();
    m.poke(0x1000, {0xDB});
    m.s->cpu.pc = 0x1000;
    m.step();
    // An NMI cannot be masked by I, so it is the strongest request to try on a stopped CPU: the
    // step still takes no time and PC stays just past STP.
    m.s->nmiPending = true;
    EXPECT_EQ(m.step(), 0);
    EXPECT_EQ(m.s->cpu.pc, 0x1001);
    snes_reset(m.s.get());
    EXPECT_FALSE(m.s->cpu.stopped);
    // Reset reloads PC from the emulation-mode vector at $FFFC, which holds $91C0 here.
    EXPECT_EQ(m.s->cpu.pc, 0x91C0);
}

// Code across a page boundary and from ROM: fetch speed follows the page, FastROM applies only
// to banks $80-$FF once $420D says so.
TEST(CpuTiming, FetchSpeedByRegion) {
    TestMachine m;
    // The default mapping shows the same ROM byte in both banks, so one NOP serves all four
    // measurements. PC is set back before each step because the NOP moves it on.
    m.rom[0] = 0xEA; // NOP at $00:8000 / $80:8000
    m.power();
    m.s->cpu.pc = 0x8000;
    EXPECT_EQ(m.step(), 14);
    m.s->cpu.pc = 0x8000;
    m.s->cpu.pb = 0x80;
    // Bank $80 is still slow here, 8 for the fetch and 6 internal, because $420D has not been
    // written yet.
    EXPECT_EQ(m.step(), 14);
    m.writeIo(0x420D, 1);
    m.s->cpu.pc = 0x8000;
    // The fetch now takes 6, so the NOP costs 6 + 6 = 12. The last step returns to bank 0 and
    // expects 14 again, since the setting must not reach the lower banks.
    EXPECT_EQ(m.step(), 12);
    m.s->cpu.pc = 0x8000;
    m.s->cpu.pb = 0x00;
    EXPECT_EQ(m.step(), 14);
}

TEST(CpuTiming, InstructionAcrossPages) {
    TestMachine m;
    m.power();
    m.poke(0x7E1FFE, {0xAD, 0x00, 0x30}); // LDA $3000 across two 8 KiB pages
    m.poke(0x7E3000, {0x77});
    // The code has to run from bank $7E, because the low WRAM mirror in bank 0 ends at $1FFF and
    // the third byte of the instruction lies at $2000.
    m.s->cpu.pb = 0x7E;
    m.s->cpu.db = 0x7E;
    m.s->cpu.pc = 0x1FFE;
    m.s->cpu.e = 0;
    // Three code bytes and one data byte at 8 each give 32; crossing the page must add nothing.
    EXPECT_EQ(m.step(), 32);
    // A is masked because an 8-bit load leaves its high byte as it was.
    EXPECT_EQ(m.s->cpu.a & 0xFF, 0x77);
    EXPECT_EQ(m.s->cpu.pc, 0x2001);
    // The same bytes within a page.
    m.poke(0x7E1000, {0xAD, 0xFF, 0x2F});
    m.poke(0x7E2FFF, {0x66});
    m.s->cpu.pc = 0x1000;
    EXPECT_EQ(m.step(), 32);
    EXPECT_EQ(m.s->cpu.a & 0xFF, 0x66);
}

TEST(CpuTiming, IoRegionsAndOpenBus) {
    TestMachine m;
    m.power();
    // LDA $4300 (DMA register, 6), LDA $4016 (12), LDA $2000 (open bus: the operand's high byte).
    m.poke(0x1000, {0xAD, 0x00, 0x43, 0xAD, 0x16, 0x40, 0xAD, 0x00, 0x20});
    // DB = 0 brings the I/O registers into reach of absolute addressing; in bank $7E the same
    // operands would read WRAM.
    m.s->cpu.db = 0x00;
    m.s->cpu.pc = 0x1000;
    m.s->dma[0].control = 0x5A;
    // The three code bytes take 24 in each of these steps, and the data read adds the region's own
    // speed: 6 for $4300 and $2000, 12 for $4016. The steps run on from one another, so their
    // order follows the bytes poked above.
    EXPECT_EQ(m.step(), 30);
    EXPECT_EQ(m.s->cpu.a & 0xFF, 0x5A);
    EXPECT_EQ(m.step(), 36);
    EXPECT_EQ(m.step(), 30);
    EXPECT_EQ(m.s->cpu.a & 0xFF, 0x20);
}

} // namespace
