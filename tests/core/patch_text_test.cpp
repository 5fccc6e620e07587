/*
 * Checks the patch text reader against tables of texts and the bytes they must leave behind. Data
 * is filled with one known byte, patched, then compared byte by byte, so a write in the wrong
 * place shows up as well as a missing one. Further tests cut the view and the span short to bound
 * what is read and written, compare the computed end with what patching really reaches, and check
 * the upper-casing that lets lower-case data digits count as pairs.
 */
#include "core/patch_text.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace faldrane {
namespace {

// The refused characters sit at the edges of the two accepted ranges: '/' and ':' lie on either
// side of the digits, '@' and 'G' on either side of A to F. The byte 0xC1 is 'A' with the top bit
// set, a negative value where char is signed.
TEST(HexPairValue, DigitsAreUpperCaseHexOnly) {
    struct Case {
        char high, low;
        // Zero is a valid result, for the pair 00, so a refused pair needs an empty optional.
        std::optional<uint8_t> value;
    };
    const Case cases[] = {
        {'0', '0', 0x00},          {'F', 'F', 0xFF},         {'1', 'A', 0x1A},
        {'9', '0', 0x90},          {'A', '9', 0xA9},         {'a', '0', std::nullopt},
        {'0', 'f', std::nullopt},  {'G', '0', std::nullopt}, {'0', '\0', std::nullopt},
        {'\0', '0', std::nullopt}, {'0', ',', std::nullopt}, {'\xC1', '0', std::nullopt},
        {'/', '0', std::nullopt},  {':', '0', std::nullopt}, {'@', '0', std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexPairValue(c.high, c.low), c.value) << c.high << c.low;
}

// No case may write this value, since such a write would look like an untouched byte.
constexpr uint8_t kFill = 0x5A; // the data's bytes before patching

// A key in writes must lie below length: checkCase walks only the data's own bytes, so a larger
// key would go unchecked. The text is a std::string so that it can hold a NUL.
struct PatchCase {
    const char* name;
    std::string text;
    size_t length;
    std::map<size_t, uint8_t> writes; // every byte that must change; all others stay kFill
};

// ASSERT_EQ leaves only this function, so a bad case reports its first wrong byte and the next
// case still runs.
void checkCase(const PatchCase& c) {
    std::vector<uint8_t> data(c.length, kFill);
    applyPatchText(data, c.text);
    for (size_t i = 0; i < data.size(); ++i) {
        auto it = c.writes.find(i);
        uint8_t expected = it == c.writes.end() ? kFill : it->second;
        ASSERT_EQ(data[i], expected) << c.name << ": byte 0x" << std::hex << i;
    }
}

TEST(ApplyPatchText, Records) {
    // A run of pairs goes to rising addresses: 00FF at 1A2B sets 0x1A2B and 0x1A2C. The first
    // thing that is no pair ends the run, and one character is then passed over as the separator.
    // In "100=AAB,200=CC" that character is the B, which leaves the comma where an address should
    // start, so reading stops. Addresses must not wrap at 32 bits: the BB of FFFFFFFF=AABB may not
    // land at 0. The NUL literal is split because \0200 would be read as the octal escape \020 and
    // a 0.
    const PatchCase cases[] = {
        {"the stored example",
         "|1A2B=00FF,1C00=EA\n",
         0x2000,
         {{0x1A2B, 0x00}, {0x1A2C, 0xFF}, {0x1C00, 0xEA}}},
        {"upper-cased lower-case text", "|1A2B=00FF", 0x2000, {{0x1A2B, 0x00}, {0x1A2C, 0xFF}}},
        {"blank separator", "|100=AA 200=BB", 0x300, {{0x100, 0xAA}, {0x200, 0xBB}}},
        {"semicolon separator", "|100=AA;200=BB", 0x300, {{0x100, 0xAA}, {0x200, 0xBB}}},
        {"comma separator", "|100=AA,200=BB", 0x300, {{0x100, 0xAA}, {0x200, 0xBB}}},
        {"letter separator", "|100=AAZ200=BB", 0x300, {{0x100, 0xAA}, {0x200, 0xBB}}},
        {"white space before an address", "|100=AA, 200=BB", 0x300, {{0x100, 0xAA}, {0x200, 0xBB}}},
        {"tabs and line ends before an address",
         "|\t\n100=AA,\r\n 200=BB\n",
         0x300,
         {{0x100, 0xAA}, {0x200, 0xBB}}},
        {"two separators end it", "|100=AA,,200=BB", 0x300, {{0x100, 0xAA}}},
        {"odd digit count", "|100=AAB,200=CC", 0x300, {{0x100, 0xAA}}},
        {"record with no data", "|100=,200=BB", 0x300, {{0x200, 0xBB}}},
        {"characters before '='", "|100 xyz=AA", 0x300, {{0x100, 0xAA}}},
        {"missing '=' takes the next", "|100,200=BB", 0x300, {{0x100, 0xBB}}},
        {"no '=' at all", "|100", 0x300, {}},
        {"no '=' behind the last address", "|100=AA,200", 0x300, {{0x100, 0xAA}}},
        {"run crossing the end", "|FE=11223344,10=55", 0x100, {{0xFE, 0x11}, {0xFF, 0x22}, {0x10, 0x55}}},
        {"address past the end", "|100=AA,10=BB", 0x100, {{0x10, 0xBB}}},
        {"minus sign", "|-1=AA", 0x300, {}},
        {"minus sign, longer run", "|-1=AABBCC", 0x300, {}},
        {"minus zero", "|-0=AA", 0x300, {{0x0, 0xAA}}},
        {"plus sign", "|+10=AA", 0x300, {{0x10, 0xAA}}},
        {"0x prefix", "|0x100=AA,0X200=BB", 0x300, {{0x100, 0xAA}, {0x200, 0xBB}}},
        {"lower-case address digits", "|1a=AA", 0x300, {{0x1A, 0xAA}}},
        {"lower-case data is no pair", "|100=aa", 0x300, {}},
        {"no end of line", "|100=AABBCC", 0x300, {{0x100, 0xAA}, {0x101, 0xBB}, {0x102, 0xCC}}},
        {"first character passed over", "1100=AA", 0x1200, {{0x100, 0xAA}}},
        {"first character is not read even when '='", "=100=AA", 0x300, {{0x100, 0xAA}}},
        {"one character", "|", 0x300, {}},
        {"empty", "", 0x300, {}},
        {"no address after the lead", "|=AA", 0x300, {}},
        {"more than eight digits keep the low 32 bits", "|100000100=AA", 0x300, {{0x100, 0xAA}}},
        {"many leading zeros", "|000000000000100=AA", 0x300, {{0x100, 0xAA}}},
        {"later record overwrites", "|100=AABB,101=CC", 0x300, {{0x100, 0xAA}, {0x101, 0xCC}}},
        {"NUL ends the text",
         std::string("|100=AA\0"
                     "200=BB",
                     14),
         0x300,
         {{0x100, 0xAA}}},
        {"NUL inside a pair", std::string("|100=A\0B", 8), 0x300, {}},
        {"empty data", "|0=AA", 0, {}},
        {"highest address", "|FFFFFFFF=AABB", 0x300, {}},
    };
    for (const PatchCase& c : cases)
        checkCase(c);
}

TEST(ApplyPatchText, NeverReadsPastTheView) {
    // The view ends inside the second pair; the bytes behind it must not be read.
    const std::string text = "|100=AABB";
    std::vector<uint8_t> data(0x300, kFill);
    // Eight characters leave "|100=AAB", so AA is a whole pair and the lone B writes nothing.
    applyPatchText(data, std::string_view(text).substr(0, 8));
    EXPECT_EQ(data[0x100], 0xAA);
    EXPECT_EQ(data[0x101], kFill);
    // A view that ends inside the address: the digits it holds are the address.
    data.assign(0x300, kFill);
    // Only "|1" is left, with no '=' behind it, so all 0x300 bytes keep the fill value.
    applyPatchText(data, std::string_view("|10=AA").substr(0, 2));
    EXPECT_EQ(std::count(data.begin(), data.end(), kFill), 0x300);
}

TEST(ApplyPatchText, WritesOnlyInsideTheSpan) {
    // A span over the middle of a larger buffer: its neighbours stay untouched.
    std::vector<uint8_t> buffer(0x40, kFill);
    std::span<uint8_t> data(buffer.data() + 0x10, 0x10);
    // Address 0 is buffer[0x10] and F is buffer[0x1F], the span's last byte, so 33, 44 and 55 fall
    // outside. The -1 becomes a large 32-bit address, not buffer[0x0F] just before the span.
    applyPatchText(data, "|0=11,F=22334455,-1=66");
    EXPECT_EQ(buffer[0x10], 0x11);
    EXPECT_EQ(buffer[0x1F], 0x22);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kFill), 0x40 - 2);
}

TEST(PatchTextEnd, OnePastTheHighestAddressWritten) {
    // The end needs 64 bits: -1 is read as 0xFFFFFFFF, and one past it is 0x100000000. In the
    // second case four bytes from 0xFE reach 0x101, hence 0x102.
    const std::pair<std::string, uint64_t> cases[] = {
        {"|1A2B=00FF,1C00=EA\n", 0x1C01},
        {"|FE=11223344,10=55", 0x102}, // the run's end, not its start, and not the last record
        {"|100=AA,,200=BB", 0x101},    // reading stops where the patch does
        {"|100=", 0},
        {"|100", 0},
        {"", 0},
        {"|-1=AA", 0x100000000},
        {"|FFFFFFFF=AABB", 0x100000001}, // counted past 32 bits
    };
    for (const auto& [text, end] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(patchTextEnd(text), end);
        // Data of that length takes every write; one byte shorter loses one.
        if (end == 0 || end > 0x10000) continue;
        // The skipped ends would not work here: at 0, end - 1 wraps to the largest size_t, and the
        // ends past 32 bits would ask for vectors of 4 GiB.
        std::vector<uint8_t> data(end, kFill), shorter(end - 1, kFill);
        applyPatchText(data, text);
        applyPatchText(shorter, text);
        EXPECT_NE(data.back(), kFill);
        // std::equal reads as many bytes as the shorter vector has, so the last byte is the one
        // difference allowed.
        EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), data.begin()));
    }
}

TEST(UpperCaseInPlace, OnlyAToZ) {
    // The backtick and '{' are the ASCII neighbours of 'a' and 'z', and 0xE9 is a letter in some
    // single-byte character sets; all must stay as they are.
    std::string text = "|1a2b=00ff,xyz\n\xe9{}`~";
    upperCaseInPlace(text);
    EXPECT_EQ(text, "|1A2B=00FF,XYZ\n\xe9{}`~");
}

} // namespace
} // namespace faldrane
