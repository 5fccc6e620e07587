/*
 * Builds test inputs with sizes the caller picks: ROM files on disk and in-memory pieces with
 * distinct fill bytes.
 */
#include "ui_fixture.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace faldrane::ui::testing {

void writeRom(const std::string& path, uint64_t size, uint32_t seed) {
    writeFile(path, test::patternBytes(static_cast<size_t>(std::min<uint64_t>(size, 256)), seed));
    // A size of 1000 gives 256 pattern bytes, then 744 zeros; up to 256 the file is pattern only.
    if (size > 256) std::filesystem::resize_file(path, size);
}

OwnPieces::OwnPieces(size_t emulator, size_t backgroundBin, size_t backgroundPal, size_t fontBin,
                     size_t fontPal) {
    size_t sizes[5] = {emulator, backgroundBin, backgroundPal, fontBin, fontPal};
    // Fill bytes run from 0xA0 for emulator to 0xA4 for fontPal.
    for (int i = 0; i < 5; ++i)
        m_bytes[i].assign(sizes[i], static_cast<uint8_t>(0xA0 + i));
    m_pieces = {m_bytes[0], m_bytes[1], m_bytes[2], m_bytes[3], m_bytes[4]};
}

uint64_t OwnPieces::sum() const {
    uint64_t total = 0;
    for (const auto& b : m_bytes)
        total += b.size();
    return total;
}

} // namespace faldrane::ui::testing
