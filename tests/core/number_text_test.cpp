#include "core/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace faldrane {
namespace {

TEST(ReadFieldInteger, PercentIRules) {
    struct Case {
        std::string text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"010", 8u},
        {"0x10", 16u},
        {"0X1f", 31u},
        {"-8", 0xFFFFFFF8u},
        {"+7", 7u},
        {"12abc", 12u},
        {"  42", 42u},
        {"\t\n9", 9u},
        {"1 2", 1u},
        {"0", 0u},
        {"08", 0u}, // octal stops at 8
        {"0777", 511u},
        {"0x", 0u}, // the 0 is read, the x does not belong
        {"0xg", 0u},
        {"0xffffffff", 0xFFFFFFFFu},
        {"4294967295", 0xFFFFFFFFu},
        {"4294967296", 0u}, // modulo 2^32
        {"4294967297", 1u},
        {"-0x10", 0xFFFFFFF0u},
        {"-2147483648", 0x80000000u},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"   ", std::nullopt},
        {"x10", std::nullopt},
        {"- 5", std::nullopt},
        {std::string(30, ' ') + "5", 5u},           // the 31st character still counts
        {std::string(31, ' ') + "5", std::nullopt}, // the 32nd does not
        {std::string(30, '0') + "12", 1u},          // octal 0...01; the 2 is the 32nd
        {std::string("7\0"
                     "8",
                     3),
         7u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readFieldInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadFieldInteger, EveryShownHexValueReadsBack) {
    const uint32_t values[] = {0u, 1u, 0x1Fu, 0x1234567u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t v : values)
        EXPECT_EQ(readFieldInteger(formatHex(v, 8)), v);
}

TEST(FormatHex, PrintfStyle) {
    EXPECT_EQ(formatHex(0x1F, 6), "0x00001f");
    EXPECT_EQ(formatHex(0x1234567, 6), "0x1234567");
    EXPECT_EQ(formatHex(0x12, 4), "0x0012");
    EXPECT_EQ(formatHex(0xFFFFFFFF, 8), "0xffffffff");
    EXPECT_EQ(formatHex(0, 6), "0x000000");
    EXPECT_EQ(formatHex(0xAB, 2, HexLetters::Upper), "0xAB");
    EXPECT_EQ(formatHex(0xAB, 0, HexLetters::Upper), "0xAB");
    EXPECT_EQ(formatHex(0xFFFFFFF8, 4, HexLetters::Upper), "0xFFFFFFF8");
}

TEST(FormatKilobytes, TruncatedDivision) {
    EXPECT_EQ(formatKilobytes(1048580), "1024k");
    EXPECT_EQ(formatKilobytes(512), "0k");
    EXPECT_EQ(formatKilobytes(0), "0k");
    EXPECT_EQ(formatKilobytes(33554431), "32767k");
    EXPECT_EQ(formatKilobytes(-1024), "-1k");
    EXPECT_EQ(formatKilobytes(5000000000), "4882812k");
}

} // namespace
} // namespace faldrane
