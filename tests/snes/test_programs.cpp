/*
 * Keeps the table of SNES programs the tests run and turns an entry into what a run needs: the
 * path and bytes of its ROM and its scripted keys. The table is built on the first call and shared
 * by reference from then on. A file that cannot be opened comes back as an empty optional, leaving
 * the caller to decide how to fail. After a run, the final WRAM is judged here too, and the answer
 * is a problem text, empty when the program ended.
 */
#include "test_programs.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace faldrane::snes {

namespace {

// Keys, PAL and save RAM stay at the struct's defaults here; the helpers below take an entry by
// value and return the changed copy, so they nest around this call.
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

TestProgram keys(TestProgram p, std::string file) {
    p.keysFile = std::move(file);
    return p;
}

TestProgram saveRam(TestProgram p, uint32_t size) {
    p.sramSize = size;
    return p;
}

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

const std::vector<TestProgram>& testPrograms() {
    // Frames: where each program ends on the judge, with room to spare.
    static const std::vector<TestProgram> programs = [] {
        std::vector<TestProgram> list = {
            program("backdrop", 10),
            pal(program("backdrop_pal", 10)),
            program("cpu_groups", 40),
            program("cpu_timing", 45),
            program("addressing", 12),
            program("decimal", 40),
            program("block_moves", 12),
            program("interrupts", 15),
            program("dma", 12),
            program("hdma", 12),
            program("muldiv", 12),
            program("timers", 32),
            pal(program("timers_pal", 36)),
            keys(program("joypad", 90), "joypad.keys"),
            program("wram_port", 12),
            saveRam(program("save_ram_lorom", 15), 0x2000),
            saveRam(program("save_ram_hirom", 15, RomMap::HiRom), 0x2000),
            program("memory_map_lorom", 12),
            program("memory_map_hirom", 12, RomMap::HiRom),
            program("memory_map_exhirom", 12, RomMap::ExHiRom),
            program("ppu_ports", 12),
            program("apu_boot", 20),
            program("open_bus", 12),
        };
        // Parts count from 1 to the macro's value inclusive: 2 adds exerciser_1 and exerciser_2, 0
        // adds none.
        for (int part = 1; part <= FALDRANE_SNES_EXERCISER_PARTS; part++)
            list.push_back(program("exerciser_" + std::to_string(part), 90));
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

std::optional<KeyScript> keyScript(const TestProgram& program, std::string& error) {
    // Having no keys file is not an error: the caller gets a default script and error stays
    // untouched.
    if (program.keysFile.empty()) return KeyScript();
    std::string path = std::string(FALDRANE_SNES_PROGRAM_DIR) + "/" + program.keysFile;
    std::optional<std::string> text = readText(path);
    if (!text) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::optional<KeyScript> keys = KeyScript::parse(*text, error);
    if (!keys) error = path + ": " + error;
    return keys;
}

std::string endingProblem(const std::vector<uint8_t>& wram) {
    // The size goes first because the reads below reach offset 0x1FFF7, which a shorter buffer may
    // lack.
    if (wram.size() != 0x20000) return "WRAM is " + std::to_string(wram.size()) + " bytes, not 131072";
    const uint8_t* signature = wram.data() + kSignatureOffset;
    // These two bytes are $DEAD in little-endian order, tested before DONE so that a stray
    // interrupt is reported even when DONE was written too.
    if (signature[6] == 0xAD && signature[7] == 0xDE) return "an interrupt it does not expect ended it";
    if (std::memcmp(signature, "DONE", 4) != 0) return "it did not reach its end";
    return "";
}

} // namespace faldrane::snes
