// The SNES test programs and the exerciser's parts, as the tests run them: the ROM built from
// programs/ (or by exerciser/), its memory map, how many frames it needs and its scripted keys.
#pragma once

#include "keys.h"

#include <cstdint>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

namespace faldrane::snes {

enum class RomMap { LoRom, HiRom, ExHiRom };

struct TestProgram {
    std::string name; // roms/NAME.sfc
    RomMap map = RomMap::LoRom;
    int frames = 0;       // enough to reach the end, with room to spare
    bool pal = false;     // the header says Europe
    std::string keysFile; // programs/FILE: its key script; empty: no keys
    uint32_t sramSize = 0;
};

const std::vector<TestProgram>& testPrograms();
// For test names and messages.
void PrintTo(const TestProgram& program, std::ostream* os);
std::string romPath(const TestProgram& program);
std::optional<std::vector<uint8_t>> readRom(const TestProgram& program);
// The program's key script; nothing with `error` when its file cannot be read or parsed.
std::optional<KeyScript> keyScript(const TestProgram& program, std::string& error);

// Where every program leaves its results, in WRAM offsets (see programs/snes.inc).
constexpr uint32_t kResultsOffset = 0x2000;
constexpr uint32_t kOamCopyOffset = 0x1F800;
constexpr uint32_t kCgramCopyOffset = 0x1FC00;
constexpr uint32_t kSignatureOffset = 0x1FFF0; // "DONE", the result count, $DEAD after a stray interrupt

// Whether the program ended ("" when it did), judged from its WRAM.
std::string endingProblem(const std::vector<uint8_t>& wram);

} // namespace faldrane::snes
