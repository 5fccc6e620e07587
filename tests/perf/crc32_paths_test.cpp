/*
 * Runs each CRC-32 implementation that crc32AvailablePaths offers on this machine through the same
 * tests. The expected values come from published check values, from a slow bitwise reference and,
 * for the random runs, from the portable path. Further tests look at the dispatcher: the order of
 * its list, its results, and whether a CPU feature leads to the matching path. Random data comes
 * from fixed seeds, so a failure can be repeated.
 */
#include "core/crc32_paths.h"
#include "core/rom_probe.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace faldrane {
namespace {

// The CRC-32 one bit at a time, straight from the polynomial: no tables, no folding.
uint32_t referenceCrc(uint32_t crc, std::span<const uint8_t> data) {
    uint32_t c = ~crc;
    for (uint8_t byte : data) {
        c ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

// Only a view: the text must outlive the span. The size leaves out any terminating zero, which
// would change the CRC.
std::span<const uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The C++ standard fixes the output of mt19937, so a seed gives the same bytes on every platform.
std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(gen());
    return bytes;
}

class Crc32PathTest : public ::testing::TestWithParam<Crc32Path> {};

TEST_P(Crc32PathTest, KnownAnswers) {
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
        EXPECT_EQ(GetParam().update(0, bytesOf(c.text)), c.crc) << c.text;

    // Long runs of one byte reach the folding loops.
    const std::vector<uint8_t> zeros(1 << 20, 0x00), ones(1 << 20, 0xFF);
    EXPECT_EQ(GetParam().update(0, zeros), referenceCrc(0, zeros));
    EXPECT_EQ(GetParam().update(0, ones), referenceCrc(0, ones));
}

TEST_P(Crc32PathTest, MatchesReferenceAtEveryLengthAroundTheBlockSizes) {
    const std::vector<uint8_t> data = randomBytes(4096 + 64, 7);
    // Every length up to a few strides, at several misalignments, with a running register.
    for (size_t offset : {0u, 1u, 3u, 8u, 15u, 31u, 33u}) {
        for (size_t length = 0; length <= 2100; ++length) {
            std::span<const uint8_t> s(data.data() + offset, length);
            ASSERT_EQ(GetParam().update(0x12345678u, s), referenceCrc(0x12345678u, s))
                << "offset " << offset << " length " << length;
        }
    }
}

TEST_P(Crc32PathTest, MatchesPortableOnRandomLengthsAndAlignments) {
    const std::vector<uint8_t> data = randomBytes((1 << 20) + 128, 11);
    std::mt19937 gen(12);
    for (int i = 0; i < 400; ++i) {
        size_t offset = gen() % 64;
        // One run in four may span nearly the whole buffer, the others stay under 9000 bytes to
        // keep the test quick. Taking the remainder by size minus offset keeps the span inside the
        // data.
        size_t length = (i % 4 == 0) ? gen() % (data.size() - offset) : gen() % 9000;
        uint32_t start = gen();
        std::span<const uint8_t> s(data.data() + offset, length);
        // The portable path is much faster than the bit-by-bit reference at these lengths. Its own
        // correctness rests on the other tests, because here it is compared with itself when its
        // turn comes.
        ASSERT_EQ(GetParam().update(start, s), crc32UpdatePortable(start, s))
            << "offset " << offset << " length " << length << " start " << start;
    }
}

TEST_P(Crc32PathTest, ContinuesARunningCrcAcrossAnySplit) {
    const std::vector<uint8_t> data = randomBytes(70000, 13);
    const uint32_t whole = referenceCrc(0, data);
    std::mt19937 gen(14);
    for (int i = 0; i < 200; ++i) {
        // The + 1 lets the cut fall on 0 and on 70000, so an empty first or second part is covered
        // too.
        size_t cut = gen() % (data.size() + 1);
        std::span<const uint8_t> all(data);
        uint32_t crc = GetParam().update(0, all.first(cut));
        crc = GetParam().update(crc, all.subspan(cut));
        ASSERT_EQ(crc, whole) << "cut at " << cut;
    }
}

TEST_P(Crc32PathTest, ReadsNothingPastTheEndOfItsInput) {
    // The input ends where a differing byte begins: any read past the end changes the result.
    for (size_t length : {255u, 256u, 511u, 512u, 1023u, 1024u, 4100u}) {
        // The 64 extra bytes keep a read that goes slightly too far inside the vector, where it
        // meets the differing bytes.
        std::vector<uint8_t> a = randomBytes(length + 64, 15);
        std::vector<uint8_t> b = a;
        for (size_t i = length; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(~b[i]);
        EXPECT_EQ(GetParam().update(0, std::span<const uint8_t>(a.data(), length)),
                  GetParam().update(0, std::span<const uint8_t>(b.data(), length)))
            << length;
    }
}

std::string pathName(const ::testing::TestParamInfo<Crc32Path>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllPaths, Crc32PathTest, ::testing::ValuesIn(crc32AvailablePaths()), pathName);

TEST(Crc32Dispatch, UsesTheFirstPathAndKeepsThePortableOneLast) {
    const std::vector<Crc32Path> paths = crc32AvailablePaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.back().update, &crc32UpdatePortable);
    EXPECT_STREQ(paths.back().name, "portable");
    const std::vector<uint8_t> data = randomBytes(100000, 16);
    // The dispatcher must agree with the first path of the list, so the list's order is its order
    // of preference.
    EXPECT_EQ(crc32Update(0xCAFEF00Du, data), paths.front().update(0xCAFEF00Du, data));
    EXPECT_EQ(crc32(data), referenceCrc(0, data));
}

#if defined(__x86_64__)
TEST(Crc32Dispatch, OffersTheFoldingPathOnCpusWithCarryLessMultiply) {
    __builtin_cpu_init();
    // Without these CPU features the path may rightly be absent, so the test is skipped instead of
    // failing.
    if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1"))
        GTEST_SKIP() << "this CPU has no PCLMULQDQ";
    bool found = false;
    // Comparing as string_view compares the text; comparing the name pointers would not.
    for (const Crc32Path& path : crc32AvailablePaths())
        found = found || std::string_view(path.name) == "pclmul";
    EXPECT_TRUE(found);
}
#endif

#if defined(__aarch64__) && defined(__linux__)
TEST(Crc32Dispatch, OffersTheCrc32InstructionPathOnCpusThatHaveThem) {
    // The kernel reports the CPU's features in the auxiliary vector.
    if (!(getauxval(AT_HWCAP) & HWCAP_CRC32)) GTEST_SKIP() << "this CPU has no CRC32 instructions";
    bool found = false;
    for (const Crc32Path& path : crc32AvailablePaths())
        found = found || std::string_view(path.name) == "armv8-crc";
    EXPECT_TRUE(found);
}
#endif

} // namespace
} // namespace faldrane
