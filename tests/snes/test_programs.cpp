#include "test_programs.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace faldrane::snes {

namespace {

TestProgram program(std::string name, int frames, RomMap map = RomMap::LoRom) {
    TestProgram p;
    p.name = std::move(name);
    p.frames = frames;
    p.map = map;
    return p;
}

TestProgram pal(TestProgram p) {
    p.pal = true;
    return p;
}

} // namespace

const std::vector<TestProgram>& testPrograms() {
    static const std::vector<TestProgram> programs = [] {
        std::vector<TestProgram> list = {
            program("backdrop", 10),
            pal(program("backdrop_pal", 10)),
            program("cpu_groups", 40),
        };
        for (int part = 1; part <= FALDRANE_SNES_EXERCISER_PARTS; part++)
            list.push_back(program("exerciser_" + std::to_string(part), 80));
        return list;
    }();
    return programs;
}

void PrintTo(const TestProgram& program, std::ostream* os) {
    *os << program.name;
}

std::string romPath(const TestProgram& program) {
    return std::string(FALDRANE_SNES_ROM_DIR) + "/" + program.name + ".sfc";
}

std::optional<std::vector<uint8_t>> readRom(const TestProgram& program) {
    std::ifstream in(romPath(program), std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string endingProblem(const std::vector<uint8_t>& wram) {
    if (wram.size() != 0x20000) return "WRAM is " + std::to_string(wram.size()) + " bytes, not 131072";
    const uint8_t* signature = wram.data() + kSignatureOffset;
    if (signature[6] == 0xAD && signature[7] == 0xDE) return "an interrupt it does not expect ended it";
    if (std::memcmp(signature, "DONE", 4) != 0) return "it did not reach its end";
    return "";
}

} // namespace faldrane::snes
