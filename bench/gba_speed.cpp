// gba-speed [--frames N] ROM...: the speed of the emulator image's SNES machine in mGBA. Each ROM
// becomes a one-game image (the built-in pieces, the flags its header probes to); once the game
// has run its first SNES frame, N GBA frames (default 600, ten GBA seconds) are run, and the SNES
// frames done in them are counted by the program's own counter (the block behind its cartridge
// header). Prints per ROM the SNES frames per GBA second, that speed against a real SNES (1.0 is
// as fast) and the ARM cycles each SNES frame took.

#include "gba_runner.h"

#include "assets/builtin_pieces.h"
#include "core/image_builder.h"
#include "core/rom_probe.h"
#include "store/settings_database.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using faldrane::gba::GbaRunner;

constexpr double kGbaFramesPerSecond = 59.7275;
constexpr double kSnesFramesPerSecond = 60.0988; // NTSC
constexpr double kPalFramesPerSecond = 50.0070;
constexpr double kGbaCyclesPerFrame = 280896;
constexpr uint32_t kFramesCounter = 0x080000C8; // the address of the SNES frame count

struct Speed {
    double framesPerSecond = 0;
    bool pal = false;
    bool ok = false;
};

// A one-game image of the ROM in `folder`, or nothing when the ROM cannot be read.
std::optional<std::string> imageOf(const fs::path& rom, const fs::path& folder, bool& pal) {
    faldrane::SettingsDatabase database;
    auto dir = std::make_shared<const std::string>(fs::absolute(rom).parent_path().string());
    std::optional<faldrane::GameEntry> entry =
        faldrane::makeGameEntry(dir, rom.filename().string(), database);
    if (!entry) return std::nullopt;
    pal = (entry->settings.flags & FLAG_PAL) != 0;
    faldrane::ImageJob job;
    job.entries.push_back(&*entry);
    job.startDir = folder.string(); // no override pieces there
    job.pieces = faldrane::builtinPieces();
    std::string path = (folder / (rom.stem().string() + ".gba")).string();
    if (!faldrane::writeImage(path, job)) return std::nullopt;
    return path;
}

Speed measure(const fs::path& rom, const fs::path& folder, int frames) {
    Speed speed;
    std::optional<std::string> image = imageOf(rom, folder, speed.pal);
    GbaRunner gba;
    if (!image || !gba.load(*image)) return speed;
    auto snesFrames = [&] { return gba.read32(gba.read32(kFramesCounter)); };
    for (int i = 0; i < 5000 && snesFrames() == 0; i++)
        gba.run(1);
    if (snesFrames() == 0) return speed;
    const uint32_t start = snesFrames();
    gba.run(frames);
    speed.framesPerSecond = (snesFrames() - start) * kGbaFramesPerSecond / frames;
    speed.ok = true;
    return speed;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 600;
    std::vector<fs::path> roms;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else
            roms.emplace_back(arg);
    }
    if (roms.empty() || frames <= 0) {
        std::fprintf(stderr, "usage: gba-speed [--frames N] ROM...\n");
        return 2;
    }
    fs::path folder = fs::temp_directory_path() / ("gba-speed-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    int failed = 0;
    std::printf("%-24s %12s %8s %14s\n", "program", "SNES fps", "x SNES", "ARM cycles/fr");
    for (const fs::path& rom : roms) {
        Speed s = measure(rom, folder, frames);
        if (!s.ok) {
            std::printf("%-24s %12s\n", rom.stem().string().c_str(), "failed");
            failed++;
            continue;
        }
        const double real = s.pal ? kPalFramesPerSecond : kSnesFramesPerSecond;
        std::printf("%-24s %12.2f %8.3f %14.0f\n", rom.stem().string().c_str(), s.framesPerSecond,
                    s.framesPerSecond / real,
                    s.framesPerSecond > 0 ? kGbaCyclesPerFrame * kGbaFramesPerSecond / s.framesPerSecond
                                          : 0.0);
    }
    fs::remove_all(folder);
    return failed ? 1 : 0;
}
