// gba-speed [--program FILE] [--frame-skip] ROM...: the emulator image's SNES machine in mGBA,
// against the judge (--frame-skip: with the game's frame-skip setting on). With --profile SYMBOLS
// FROM FRAMES ROM instead: where the GBA's cycles go on one ROM (see profile below).
// Each ROM is a program that ends by writing "DONE" at $7F:FFF0 of work RAM. The judge runs it
// to that point; the time it takes there (frames / 60.0988) is a real SNES's. The ROM then becomes
// a one-game image (the built-in pieces, or FILE as the GBA program) and runs in mGBA until the
// GBA program's copy of work RAM shows the same signature: the time in GBA frames (59.7275 a
// second). Prints per ROM the ratio of the two times (1.0 is as fast as a SNES), the SNES frames
// the picture put on the screen and how many of the frames run it left out, the frames per second
// the picture reached, and the ARM cycles per SNES instruction (the instructions counted by a
// build of the machine on the host that counts them), and the GBA frames it took to finish the
// first SNES frame (the start-up and that frame).

#include "gba_runner.h"
#include "judge.h"

#include "assets/builtin_pieces.h"
#include "core/image_builder.h"
#include "core/rom_probe.h"
#include "store/settings_database.h"

extern "C" {
#include "snes.h"
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using faldrane::gba::GbaRunner;

constexpr double kGbaFramesPerSecond = 59.7275;
constexpr double kNtscFramesPerSecond = 60.0988;
constexpr double kPalFramesPerSecond = 50.0070;
constexpr double kGbaCyclesPerFrame = 280896;
constexpr uint32_t kSignature = 0x1FFF0; // "DONE" in work RAM
constexpr int kMaxSnesFrames = 3000;
constexpr int kMaxGbaFrames = 200000;
// The GBA program's block behind its cartridge header (gba/README.md): work RAM, the SNES frames
// run, the frame on the screen.
constexpr uint32_t kProgramInfo = 0x080000C0;

bool done(const uint8_t* signature) {
    return std::memcmp(signature, "DONE", 4) == 0;
}

struct Result {
    bool ok = false;
    bool pal = false;
    int judgeFrames = 0;
    int gbaFrames = 0;
    uint32_t snesFrames = 0;   // SNES frames the GBA program ran
    uint32_t shownFrames = 0;  // of them, those the picture showed
    uint32_t startFrames = 0;  // GBA frames before the first SNES frame was done
    uint64_t instructions = 0; // counted on the host
};

std::optional<std::vector<uint8_t>> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A one-game image of the ROM in `folder`, or nothing when the ROM cannot be read.
std::optional<std::string> imageOf(const fs::path& rom, const fs::path& folder, bool frameSkip, bool& pal,
                                   SnesCartridge& cart) {
    faldrane::SettingsDatabase database;
    auto dir = std::make_shared<const std::string>(fs::absolute(rom).parent_path().string());
    std::optional<faldrane::GameEntry> entry =
        faldrane::makeGameEntry(dir, rom.filename().string(), database);
    if (!entry) return std::nullopt;
    if (frameSkip) entry->settings.flags |= uint32_t{MORE_FRAME_SKIP} << MORE_SETTINGS_SHIFT;
    pal = (entry->settings.flags & FLAG_PAL) != 0;
    cart.pal = pal;
    cart.mapping = (entry->settings.flags & FLAG_MODE21) ? SNES_HIROM : SNES_LOROM;
    faldrane::ImageJob job;
    job.startDir = folder.string();
    job.pieces = faldrane::builtinPieces();
    std::string path = (folder / (rom.stem().string() + ".gba")).string();
    if (!faldrane::writeImage(path, job, {&*entry})) return std::nullopt;
    return path;
}

// The machine on the host, counting instructions, to the end of the program.
uint64_t countInstructions(const std::vector<uint8_t>& rom, const SnesCartridge& shape) {
    auto machine = std::make_unique<Snes>();
    auto memory = std::make_unique<SnesMemory>();
    SnesCartridge cart = shape;
    cart.rom = rom.data();
    cart.romSize = static_cast<uint32_t>(rom.size());
    snes_power(machine.get(), memory.get(), &cart);
    uint64_t total = 0;
    for (int frame = 0; frame < kMaxSnesFrames && !done(machine->wram + kSignature); frame++) {
        machine->instructions = 0;
        snes_run_frame(machine.get());
        total += machine->instructions;
    }
    return total;
}

Result measure(const fs::path& romPath, const fs::path& folder, bool frameSkip,
               faldrane::snes::Judge& judge) {
    Result r;
    std::optional<std::vector<uint8_t>> rom = readFile(romPath);
    if (!rom) return r;
    std::string error;
    faldrane::snes::JudgeRun run;
    run.rom = *rom;
    run.frames = kMaxSnesFrames;
    run.until = [](std::span<const uint8_t> wram) {
        return wram.size() > kSignature + 4 && done(&wram[kSignature]);
    };
    std::optional<faldrane::snes::JudgeResult> judged = judge.run(run, error);
    if (!judged || !done(&judged->wram[kSignature])) return r;
    r.judgeFrames = judged->frames;

    SnesCartridge cart{};
    std::optional<std::string> image = imageOf(romPath, folder, frameSkip, r.pal, cart);
    GbaRunner gba;
    if (!image || !gba.load(*image) || gba.read32(kProgramInfo) != 0x5244'4C46u) return r;
    const uint32_t wram = gba.read32(kProgramInfo + 4), frames = gba.read32(kProgramInfo + 8);
    const uint32_t shownAt = gba.read32(kProgramInfo + 24);
    uint32_t lastShown = gba.read32(shownAt);
    for (; r.gbaFrames < kMaxGbaFrames; r.gbaFrames++) {
        if (done(gba.read(wram + kSignature, 4).data())) break;
        gba.run(1);
        if (!r.startFrames && gba.read32(frames)) r.startFrames = r.gbaFrames;
        uint32_t shown = gba.read32(shownAt);
        if (shown != lastShown) r.shownFrames++;
        lastShown = shown;
    }
    r.snesFrames = gba.read32(frames);
    r.instructions = countInstructions(*rom, cart);
    r.ok = r.gbaFrames < kMaxGbaFrames;
    return r;
}

// Where the GBA's cycles go: the image of `romPath` runs `from` GBA frames, then `frames` more
// one instruction at a time, each instruction's cycles charged to the function it lies in (the
// symbols as `nm -n` lists them for the program's ELF file). Prints the functions that take more
// than half a percent, in cycles a GBA frame.
int profile(const fs::path& romPath, const fs::path& folder, const fs::path& symbolFile, int from,
            int frames) {
    std::map<uint32_t, std::string> symbols;
    std::ifstream list(symbolFile);
    for (std::string line; std::getline(list, line);) {
        char kind = 0;
        char name[256];
        unsigned long address = 0;
        if (std::sscanf(line.c_str(), "%lx %c %255s", &address, &kind, name) == 3 &&
            std::strchr("tTwW", kind))
            symbols[static_cast<uint32_t>(address)] = name;
    }
    SnesCartridge cart{};
    bool pal = false;
    std::optional<std::string> image = imageOf(romPath, folder, false, pal, cart);
    GbaRunner gba;
    if (symbols.empty() || !image || !gba.load(*image)) return 1;
    gba.run(from);
    std::map<std::string, uint64_t> charged;
    const uint64_t start = gba.cycles(), end = start + static_cast<uint64_t>(frames * kGbaCyclesPerFrame);
    while (gba.cycles() < end) {
        uint32_t pc = gba.pc();
        uint64_t before = gba.cycles();
        gba.step();
        auto at = symbols.upper_bound(pc);
        charged[at == symbols.begin() ? "?" : std::prev(at)->second] += gba.cycles() - before;
    }
    std::vector<std::pair<uint64_t, std::string>> order;
    for (const auto& [name, cycles] : charged)
        order.emplace_back(cycles, name);
    std::sort(order.rbegin(), order.rend());
    const double total = static_cast<double>(gba.cycles() - start);
    for (const auto& [cycles, name] : order)
        if (cycles * 200 >= total)
            std::printf("%10.0f %5.1f %%  %s\n", cycles / static_cast<double>(frames), 100.0 * cycles / total,
                        name.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> roms;
    fs::path program;
    fs::path symbols;
    int from = 0, frames = 0;
    bool frameSkip = false;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--profile" && i + 3 < argc) {
            symbols = argv[++i];
            from = std::atoi(argv[++i]);
            frames = std::atoi(argv[++i]);
        } else if (arg == "--frame-skip")
            frameSkip = true;
        else
            roms.emplace_back(arg);
    }
    if (roms.empty()) {
        std::fprintf(stderr, "usage: gba-speed [--program FILE] [--frame-skip] ROM...\n"
                             "       gba-speed [--program FILE] --profile SYMBOLS FROM FRAMES ROM\n");
        return 2;
    }
    std::string error;
    faldrane::snes::Judge* judge = faldrane::snes::Judge::open(error);
    if (!judge) {
        std::fprintf(stderr, "gba-speed: %s\n", error.c_str());
        return 1;
    }
    fs::path folder = fs::temp_directory_path() / ("gba-speed-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The builder takes a GBA program it finds in the start-up folder in place of its own.
    if (!program.empty()) fs::copy_file(program, folder / "faldrane_debug.bin");
    if (!symbols.empty()) {
        int status = profile(roms[0], folder, symbols, from, frames > 0 ? frames : 1);
        fs::remove_all(folder);
        return status;
    }
    int failed = 0;
    std::printf("%-16s %8s %8s %8s %8s %10s %8s %10s %6s\n", "program", "SNES s", "GBA s", "x SNES", "shown",
                "left out", "pic fps", "ARM/instr", "start");
    for (const fs::path& rom : roms) {
        Result r = measure(rom, folder, frameSkip, *judge);
        if (!r.ok) {
            std::printf("%-16s %8s\n", rom.stem().string().c_str(), "failed");
            failed++;
            continue;
        }
        const double snesSeconds = r.judgeFrames / (r.pal ? kPalFramesPerSecond : kNtscFramesPerSecond);
        const double gbaSeconds = r.gbaFrames / kGbaFramesPerSecond;
        const uint32_t leftOut = r.snesFrames > r.shownFrames ? r.snesFrames - r.shownFrames : 0;
        std::printf(
            "%-16s %8.2f %8.2f %8.3f %8u %10u %8.1f %10.1f %6u\n", rom.stem().string().c_str(), snesSeconds,
            gbaSeconds, snesSeconds / gbaSeconds, r.shownFrames, leftOut, r.shownFrames / gbaSeconds,
            r.instructions ? r.gbaFrames * kGbaCyclesPerFrame / static_cast<double>(r.instructions) : 0.0,
            r.startFrames);
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    return failed ? 1 : 0;
}
