#include "core/rom_probe.h"
#include "core/crc32_paths.h"

#include <array>

namespace faldrane {

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr size_t kSlices = 16;

using CrcTables = std::array<std::array<uint32_t, 256>, kSlices>;

// tables[0] is the standard byte table; tables[k][b] is the CRC of byte b followed by k zero
// bytes, which lets one step fold 16 bytes at once (slicing-by-16).
constexpr CrcTables makeTables() {
    CrcTables tables{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        tables[0][b] = c;
    }
    for (size_t k = 1; k < kSlices; ++k)
        for (uint32_t b = 0; b < 256; ++b)
            tables[k][b] = (tables[k - 1][b] >> 8) ^ tables[0][tables[k - 1][b] & 0xFF];
    return tables;
}

constexpr CrcTables kTables = makeTables();
static_assert(kTables[0][1] == 0x77073096u);

inline uint32_t load32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

} // namespace

uint32_t crc32UpdatePortable(uint32_t crc, std::span<const uint8_t> data) {
    const auto& t = kTables;
    uint32_t c = ~crc;
    const uint8_t* p = data.data();
    size_t n = data.size();
    while (n >= kSlices) {
        uint32_t a = load32(p) ^ c;
        uint32_t b = load32(p + 4);
        uint32_t d = load32(p + 8);
        uint32_t e = load32(p + 12);
        c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^ t[3][e & 0xFF] ^
            t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
        p += kSlices;
        n -= kSlices;
    }
    while (n-- > 0)
        c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

// The fastest path this CPU runs, chosen once.
uint32_t crc32Update(uint32_t crc, std::span<const uint8_t> data) {
    static const Crc32Function best = crc32AvailablePaths().front().update;
    return best(crc, data);
}

} // namespace faldrane
