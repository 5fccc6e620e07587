// Runs a cartridge image in mGBA without a window: frames, keys and the frame buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace faldrane::gba {

constexpr int kScreenWidth = 240;
constexpr int kScreenHeight = 160;

// Key bits as mGBA takes them.
enum Key : uint32_t {
    KeyA = 1u << 0,
    KeyB = 1u << 1,
    KeySelect = 1u << 2,
    KeyStart = 1u << 3,
    KeyRight = 1u << 4,
    KeyLeft = 1u << 5,
    KeyUp = 1u << 6,
    KeyDown = 1u << 7,
    KeyR = 1u << 8,
    KeyL = 1u << 9,
};

// A key's bit from its name ("A", "B", "SELECT", "START", "RIGHT", "LEFT", "UP", "DOWN", "R",
// "L"), or 0 for an unknown name.
uint32_t keyFromName(std::string_view name);

// One frame as 8-bit RGB, row by row.
struct Frame {
    std::vector<uint8_t> rgb;           // kScreenWidth * kScreenHeight * 3
    uint32_t pixel(int x, int y) const; // 0xRRGGBB
};

class GbaRunner {
  public:
    GbaRunner();
    ~GbaRunner();
    GbaRunner(const GbaRunner&) = delete;
    GbaRunner& operator=(const GbaRunner&) = delete;

    // Loads and resets the image; false when mGBA does not take it as a GBA image.
    bool load(const std::string& imagePath);
    // Runs frames with the given keys held.
    void run(int frames, uint32_t keys = 0);
    // Holds keys for one frame, then releases them for `settle` frames.
    void press(uint32_t keys, int settle = 1);
    // One instruction; and the CPU's place and clock, for profiles.
    void step();
    uint32_t pc() const; // the instruction's own address (the pipeline's lead taken off)
    uint64_t cycles() const;
    // The last frame drawn.
    Frame frame() const;
    // GBA memory as the CPU sees it, read without side effects.
    uint8_t read8(uint32_t address) const;
    uint32_t read32(uint32_t address) const;
    std::vector<uint8_t> read(uint32_t address, size_t size) const;
    // The cartridge's 32 KiB of save memory (SRAM) as it stands, and a load that starts with
    // given contents in it, as though the handheld had been switched off and on again.
    std::vector<uint8_t> saveMemory() const;
    bool load(const std::string& imagePath, const std::vector<uint8_t>& saveMemory);

  private:
    struct Core;
    std::unique_ptr<Core> m_core;
};

} // namespace faldrane::gba
