/*
 * Checks crc32 and crc32Update against known answers and against referenceCrc, a bit-by-bit
 * computation kept here as the yardstick. Fixed strings pin down the variant of CRC. Long and
 * randomly cut inputs then compare the two computations with each other.
 */
#include "core/rom_probe.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

namespace faldrane {
namespace {

// The CRC-32 one bit at a time, straight from the polynomial.
uint32_t referenceCrc(uint32_t crc, std::span<const uint8_t> data) {
    // Inverting on entry undoes the inversion on return, so a finished CRC can be passed back in
    // to continue it. A start of 0 gives a register of all ones.
    uint32_t c = ~crc;
    for (uint8_t byte : data) {
        c ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Crc32, KnownAnswers) {
    struct Case {
        std::string_view text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(crc32(bytesOf(c.text)), c.crc) << c.text;
    const std::vector<uint8_t> zeros(1 << 20, 0x00), ones(1 << 20, 0xFF);
    EXPECT_EQ(crc32(zeros), referenceCrc(0, zeros));
    EXPECT_EQ(crc32(ones), referenceCrc(0, ones));
}

TEST(Crc32, ContinuesARunningCrcAcrossAnySplit) {
    std::mt19937 gen(13);
    std::vector<uint8_t> data(70000);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(gen());
    const uint32_t whole = referenceCrc(0, data);
    for (int i = 0; i < 200; ++i) {
        // The + 1 makes 0 and 70000 possible cuts, so either part may be empty.
        const size_t cut = gen() % (data.size() + 1);
        const std::span<const uint8_t> all(data);
        EXPECT_EQ(crc32Update(crc32Update(0, all.first(cut)), all.subspan(cut)), whole) << "cut at " << cut;
    }
}

} // namespace
} // namespace faldrane
