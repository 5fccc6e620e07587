// The judge: an accurate SNES emulator (the libretro core bsnes-mercury-accuracy), run as a black
// box through the libretro interface. It runs a ROM for a number of frames with scripted keys and
// hands back what libretro exposes: work RAM, video RAM, save RAM and the pictures.
//
// A libretro core keeps its state in globals, so a process has one judge, and runs one ROM at a
// time. The core seeds its power-on memory from time(); this library defines time() to return a
// fixed value, so a program linked with it must export its symbols (-rdynamic) for the core to
// see that time() and every run to be identical.
#pragma once

#include "keys.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace faldrane::snes {

// One SNES picture, undoubled: 256 wide (one of each pixel pair) and 224 or 239 lines (one field
// of an interlaced frame), XRGB8888 row by row.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct JudgeRun {
    std::span<const uint8_t> rom; // without a copier header
    int frames = 0;
    KeyScript keys; // joypad 1
    // Called after each frame with its number (0-based) and picture; empty: no pictures.
    std::function<void(int frame, const Picture& picture)> onFrame;
    // Called after each frame with work RAM; the run ends after the first frame it accepts.
    std::function<bool(std::span<const uint8_t> wram)> until;
};

struct JudgeResult {
    int frames = 0;            // frames run
    std::vector<uint8_t> wram; // 131072 bytes
    std::vector<uint8_t> vram; // 65536 bytes, low byte of word n at 2n
    std::vector<uint8_t> sram; // as large as the ROM's header declares; empty without save RAM
    bool pal = false;          // the core runs the ROM as a PAL machine
    int frameWidth = 0;        // the last frame as the core handed it, before undoubling
    int frameHeight = 0;
};

class Judge {
  public:
    // The process's judge, loading the core on first use; nullptr with `error` saying what is
    // missing and how to install it.
    static Judge* open(std::string& error);
    // Where the core is looked for: $FALDRANE_SNES_JUDGE_CORE when set, else the libretro
    // folders of the system.
    static std::vector<std::string> corePaths();

    // Powers the machine on with the ROM and runs it; nothing with `error` when the core refuses
    // the ROM.
    std::optional<JudgeResult> run(const JudgeRun& run, std::string& error);

  private:
    Judge() = default;
    struct Core;
    Core* m_core = nullptr;
};

} // namespace faldrane::snes
