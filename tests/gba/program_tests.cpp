// The GBA build of the SNES machine against its twin on the host: each SNES test program and each
// part of the CPU exerciser (tests/snes) as a one-game image, its flags as adding the ROM probes
// them, run in mGBA until the game has run the program's frames; its work RAM, read from GBA
// memory, and its save RAM, read from the cartridge's save memory, must equal the twin's after
// the same frames. The GBA's keys have no SNES X and Y yet, and L+R+Select+Start held together
// bring the menu back: the key scripts run without X and Y, and without Select where the others
// are held, on both sides.

#include "gba_runner.h"
#include "image_fixture.h"
#include "test_graphics.h"
#include "test_programs.h"

#include "gba/include/faldrane_image.h"

extern "C" {
#include "snes.h"
}

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace faldrane::gba {
namespace {

using snes::KeyScript;
using snes::RomMap;
using snes::TestProgram;

constexpr uint32_t kProgramInfo = 0x080000C0; // "FLDR", the work RAM, the SNES frame count
constexpr uint32_t kSaveMemory = 0x0E000000;

// A script's buttons as the GBA's keys can press them to the game, and those keys.
uint16_t reachable(uint16_t buttons) {
    buttons &= ~(snes::PadX | snes::PadY);
    constexpr uint16_t exit = snes::PadL | snes::PadR | snes::PadSelect | snes::PadStart;
    return (buttons & exit) == exit ? buttons & ~snes::PadSelect : buttons;
}
uint32_t gbaKeys(uint16_t buttons) {
    static constexpr std::pair<uint16_t, uint32_t> kKeys[] = {
        {snes::PadA, KeyA},         {snes::PadB, KeyB},         {snes::PadSelect, KeySelect},
        {snes::PadStart, KeyStart}, {snes::PadUp, KeyUp},       {snes::PadDown, KeyDown},
        {snes::PadLeft, KeyLeft},   {snes::PadRight, KeyRight}, {snes::PadL, KeyL},
        {snes::PadR, KeyR},
    };
    uint32_t keys = 0;
    for (const auto& [button, key] : kKeys)
        if (reachable(buttons) & button) keys |= key;
    return keys;
}

struct Memories {
    std::vector<uint8_t> wram, sram;
};

Memories runTwin(const TestProgram& p, const std::vector<uint8_t>& rom, const KeyScript& keys) {
    auto machine = std::make_unique<Snes>();
    Memories m;
    m.sram.assign(p.sramSize, 0);
    SnesCartridge cart{};
    cart.rom = rom.data();
    cart.romSize = static_cast<uint32_t>(rom.size());
    cart.mapping = p.map == RomMap::LoRom ? SNES_LOROM : p.map == RomMap::HiRom ? SNES_HIROM : SNES_EXHIROM;
    cart.sram = m.sram.empty() ? nullptr : m.sram.data();
    cart.sramSize = p.sramSize;
    cart.pal = p.pal;
    snes_power(machine.get(), &cart);
    for (int frame = 0; frame < p.frames; frame++) {
        snes_set_joypad(machine.get(), 0, reachable(keys.buttonsAt(frame)));
        snes_run_frame(machine.get());
    }
    m.wram.assign(machine->wram, machine->wram + sizeof machine->wram);
    return m;
}

// The first offsets where two memories differ, for the message.
std::string firstDifferences(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& twin) {
    std::string text;
    int shown = 0;
    for (size_t i = 0; i < ours.size() && i < twin.size() && shown < 8; i++)
        if (ours[i] != twin[i]) {
            char line[64];
            std::snprintf(line, sizeof line, " $%05zX: %02X, twin %02X;", i, ours[i], twin[i]);
            text += line;
            shown++;
        }
    return text;
}

class Programs : public ::testing::TestWithParam<TestProgram> {};

TEST_P(Programs, TheGbaBuildReachesTheTwinsMemory) {
    const TestProgram& p = GetParam();
    std::optional<std::vector<uint8_t>> rom = snes::readRom(p);
    ASSERT_TRUE(rom) << "cannot read " << snes::romPath(p);
    std::string error;
    std::optional<KeyScript> keys = snes::keyScript(p, error);
    ASSERT_TRUE(keys) << error;

    ImageMaker maker("program-" + p.name);
    std::optional<std::string> image =
        maker.buildWithBuiltinGraphics({{.title = p.name, .flags = std::nullopt, .rom = *rom}});
    ASSERT_TRUE(image);
    // The flags come from the probe: Mode 21 (the GBA side tells ExHiROM by the header), PAL and
    // SRAM as the program's header says, so that a wrong choice shows as different memory.
    GbaRunner gba;
    ASSERT_TRUE(gba.load(*image, std::vector<uint8_t>(SAVE_MEMORY_SIZE, 0)));
    ASSERT_EQ(gba.read32(kProgramInfo), 0x5244'4C46u) << "FLDR";
    const uint32_t frameCount = gba.read32(kProgramInfo + 8), wram = gba.read32(kProgramInfo + 4);
    // Keys as the script has them for the frame the game is about to run.
    for (int i = 0; i < 100 * p.frames + 3000 && gba.read32(frameCount) < static_cast<uint32_t>(p.frames);
         i++)
        gba.run(1, gbaKeys(keys->buttonsAt(static_cast<int>(gba.read32(frameCount)))));
    ASSERT_GE(gba.read32(frameCount), static_cast<uint32_t>(p.frames)) << "the game runs too slowly";
    // The programs end by waiting with interrupts off: later frames change nothing. Whether
    // they end in time on the machine is the judged tests' concern (tests/snes).
    Memories ours{gba.read(wram, 0x20000), gba.read(kSaveMemory, p.sramSize)};

    Memories twin = runTwin(p, *rom, *keys);
    EXPECT_TRUE(ours.wram == twin.wram) << "WRAM differs:" << firstDifferences(ours.wram, twin.wram);
    EXPECT_TRUE(ours.sram == twin.sram) << "save RAM differs:" << firstDifferences(ours.sram, twin.sram);
}

INSTANTIATE_TEST_SUITE_P(Twin, Programs, ::testing::ValuesIn(snes::testPrograms()),
                         [](const ::testing::TestParamInfo<TestProgram>& info) { return info.param.name; });

} // namespace
} // namespace faldrane::gba
