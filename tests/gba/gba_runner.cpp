/*
 * Drives an mGBA core frame by frame and turns its video memory into RGB frames that tests can
 * compare. The constructor hands the core a pixel buffer, load puts an image into the core and
 * resets it, and run, which press also goes through, makes the core draw into that buffer. The
 * loaded flag ties these together: without an image, run and step do nothing. Reading memory,
 * registers or the clock has no such check and needs a core that exists.
 */
#include "gba_runner.h"

#include <cstdarg>

extern "C" {
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/core/timing.h>
#include <mgba/gba/core.h>
#include <mgba-util/vfs.h>
}

namespace faldrane::gba {

namespace {

// mGBA reports every stub and BIOS call on stderr; the tests judge by the frame buffer instead.
void quietLog(mLogger*, int, mLogLevel, const char*, va_list) {}
mLogger quietLogger{quietLog, nullptr};

} // namespace

uint32_t keyFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, uint32_t> names[] = {
        {"A", KeyA},       {"B", KeyB},   {"SELECT", KeySelect}, {"START", KeyStart}, {"RIGHT", KeyRight},
        {"LEFT", KeyLeft}, {"UP", KeyUp}, {"DOWN", KeyDown},     {"R", KeyR},         {"L", KeyL},
    };
    for (const auto& [keyName, bit] : names)
        if (keyName == name) return bit;
    // Matching is exact, so "down" also ends here; no key has the value 0, so callers can test the
    // result as a condition.
    return 0;
}

uint32_t Frame::pixel(int x, int y) const {
    // Three bytes a pixel, rows without padding: (5, 2) starts at byte (2 * 240 + 5) * 3 = 1455.
    // Nothing checks the range, so x must stay below 240 and y below 160.
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * kScreenWidth + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

struct GbaRunner::Core {
    mCore* core = nullptr;
    // The core keeps a pointer into this vector, so it must not be resized while the core lives.
    std::vector<color_t> buffer = std::vector<color_t>(kScreenWidth * kScreenHeight);
    bool loaded = false;
};

GbaRunner::GbaRunner() : m_core(std::make_unique<Core>()) {
    mLogSetDefaultLogger(&quietLogger);
    m_core->core = GBACoreCreate();
    if (!m_core->core) return;
    m_core->core->init(m_core->core);
    mCoreInitConfig(m_core->core, nullptr);
    // The last argument is the row stride in pixels, not bytes.
    m_core->core->setVideoBuffer(m_core->core, m_core->buffer.data(), kScreenWidth);
}

GbaRunner::~GbaRunner() {
    if (!m_core->core) return;
    if (m_core->loaded) m_core->core->unloadROM(m_core->core);
    mCoreConfigDeinit(&m_core->core->config);
    m_core->core->deinit(m_core->core);
}

bool GbaRunner::load(const std::string& imagePath) {
    if (!m_core->core) return false;
    if (m_core->loaded) {
        m_core->core->unloadROM(m_core->core);
        // Cleared before the new file is opened, so that a failed load leaves no image marked as
        // loaded.
        m_core->loaded = false;
    }
    VFile* file = VFileOpen(imagePath.c_str(), O_RDONLY);
    if (!file) return false;
    if (!m_core->core->loadROM(m_core->core, file)) {
        // A refused file is still ours to close; an accepted one stays with the core.
        file->close(file);
        return false;
    }
    m_core->loaded = true;
    m_core->core->reset(m_core->core);
    return true;
}

bool GbaRunner::load(const std::string& imagePath, const std::vector<uint8_t>& saveMemory) {
    if (!load(imagePath)) return false;
    // A save file in memory, which the core owns and takes as the save memory's contents.
    VFile* save = VFileMemChunk(saveMemory.data(), saveMemory.size());
    if (!save || !m_core->core->loadSave(m_core->core, save)) return false;
    // The first load has already reset the core without this save, so the program is started again
    // with it in place.
    m_core->core->reset(m_core->core);
    return true;
}

uint8_t GbaRunner::read8(uint32_t address) const {
    return static_cast<uint8_t>(m_core->core->rawRead8(m_core->core, address, -1));
}

uint32_t GbaRunner::read32(uint32_t address) const {
    return m_core->core->rawRead32(m_core->core, address, -1);
}

std::vector<uint8_t> GbaRunner::read(uint32_t address, size_t size) const {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++)
        bytes[i] = read8(address + static_cast<uint32_t>(i));
    return bytes;
}

std::vector<uint8_t> GbaRunner::saveMemory() const {
    return read(0x0E000000, 0x8000); // as the handheld's bus reads it: 32 KiB of SRAM
}

void GbaRunner::run(int frames, uint32_t keys) {
    if (!m_core->loaded) return;
    m_core->core->setKeys(m_core->core, keys);
    for (int i = 0; i < frames; i++)
        m_core->core->runFrame(m_core->core);
}

void GbaRunner::step() {
    if (m_core->loaded) m_core->core->step(m_core->core);
}

uint32_t GbaRunner::pc() const {
    int32_t pc = 0, cpsr = 0;
    m_core->core->readRegister(m_core->core, "pc", &pc);
    m_core->core->readRegister(m_core->core, "cpsr", &cpsr);
    // Bit 5 of cpsr is the Thumb state. The pc reads two instructions ahead, 2 * 2 bytes in Thumb
    // and 2 * 4 in ARM: 0x08000108 in ARM state gives 0x08000100.
    return static_cast<uint32_t>(pc) - ((cpsr & 0x20) ? 4 : 8);
}

uint64_t GbaRunner::cycles() const {
    return mTimingGlobalTime(m_core->core->timing);
}

void GbaRunner::press(uint32_t keys, int settle) {
    run(1, keys);
    // Each run replaces the whole key mask, so 0 releases the keys, even when settle is 0 and no
    // frame follows.
    run(settle, 0);
}

Frame GbaRunner::frame() const {
    Frame out;
    out.rgb.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
    for (size_t i = 0; i < m_core->buffer.size(); i++) {
        // 32-bit pixels, bytes R, G, B, unused in memory order.
        uint32_t c = m_core->buffer[i];
        // Red is the lowest byte: 0x00112233 gives R 0x33, G 0x22, B 0x11.
        out.rgb[3 * i] = static_cast<uint8_t>(c);
        out.rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        out.rgb[3 * i + 2] = static_cast<uint8_t>(c >> 16);
    }
    return out;
}

} // namespace faldrane::gba
