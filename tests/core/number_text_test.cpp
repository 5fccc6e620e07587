/*
 * Checks the two readers that turn typed text into 32-bit numbers, and the two formatters that
 * turn numbers into text. The reader tests run tables of texts, comparing both the value and the
 * exact wording of a refusal, so a change to either message breaks them. One reader follows
 * scanf's "%i" rules, with leading white space and octal, while the other refuses both. A further
 * test feeds the hex formatter's output back into the scanf-style reader, which ties the two
 * together.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <string>

namespace faldrane {
namespace {

// What the "%i" rules read in full is taken; a text they read only in part, or not at all, is
// refused with what is wrong.
TEST(ReadScanfNumber, TakesTheWholeTextByThePercentIRules) {
    struct Case {
        std::string text;
        std::optional<uint32_t> value;
        // Accepted rows leave this empty, and the loop compares it for them too, so a successful
        // read must carry no message.
        const char* why = ""; // for a refusal
    };
    // "0x" without a hex digit counts as the number 0 with "x" left over, and "08" stops in the
    // same way after its 0. Twenty nines exceed even 64 bits, so the reader must notice overflow
    // while it gathers digits instead of checking a wrapped result. The row with a NUL passes its
    // length of 3, since a plain literal would lose the "8" before the reader saw it.
    const Case cases[] = {
        {"010", 8u},
        {"0x10", 16u},
        {"0X1f", 31u},
        {"-8", 0xFFFFFFF8u},
        {"+7", 7u},
        {"  42", 42u},
        {"\t\n9", 9u},
        {"7 ", 7u}, // white space behind the number too
        {"0", 0u},
        {"0777", 511u},
        {"0xffffffff", 0xFFFFFFFFu},
        {"4294967295", 0xFFFFFFFFu},
        {"-0x10", 0xFFFFFFF0u},
        {"-2147483648", 0x80000000u},
        {std::string(40, ' ') + "5", 5u},
        {std::string("7\0"
                     "8",
                     3),
         7u}, // the text ends at a NUL
        {"7E0100", std::nullopt, "\"7E0100\" is not a number: \"E0100\" is left over"},
        {"12abc", std::nullopt, "\"12abc\" is not a number: \"abc\" is left over"},
        {"1 2", std::nullopt, "\"1 2\" is not a number: \" 2\" is left over"},
        {"08", std::nullopt, "\"08\" is not a number: \"8\" is left over"}, // octal stops at 8
        {"0x", std::nullopt, "\"0x\" is not a number: \"x\" is left over"},
        {"0xg", std::nullopt, "\"0xg\" is not a number: \"xg\" is left over"},
        {"4294967296", std::nullopt, "\"4294967296\" is out of range (-2147483648 to 0xffffffff)"},
        {"99999999999999999999", std::nullopt,
         "\"99999999999999999999\" is out of range (-2147483648 to 0xffffffff)"},
        {"-2147483649", std::nullopt, "\"-2147483649\" is out of range (-2147483648 to 0xffffffff)"},
        {"", std::nullopt, "\"\" is not a number"},
        {"abc", std::nullopt, "\"abc\" is not a number"},
        {"-", std::nullopt, "\"-\" is not a number"},
        {"   ", std::nullopt, "\"   \" is not a number"},
        {"- 5", std::nullopt, "\"- 5\" is not a number"},
    };
    for (const Case& c : cases) {
        // The added quotes keep the empty and all-blank texts visible in a failure message.
        SCOPED_TRACE('"' + c.text + '"');
        // The range joins the signed and unsigned 32-bit ranges. Negative numbers come back as
        // two's complement, so "-8" and "0xFFFFFFF8" give the same value.
        FieldNumber read = readScanfNumber(c.text, kMin32, kMax32, HexLetters::Lower);
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.why, c.why);
    }
}

TEST(ReadScanfNumber, SixteenBitRange) {
    EXPECT_EQ(readScanfNumber("0xffff", 0, 0xFFFF, HexLetters::Lower).value, 0xFFFFu);
    EXPECT_EQ(readScanfNumber("0", 0, 0xFFFF, HexLetters::Lower).value, 0u);
    EXPECT_EQ(readScanfNumber("12345678", 0, 0xFFFF, HexLetters::Lower).why,
              "\"12345678\" is out of range (0 to 0xffff)");
    EXPECT_EQ(readScanfNumber("0x10000", 0, 0xFFFF, HexLetters::Lower).why,
              "\"0x10000\" is out of range (0 to 0xffff)");
    // The sign has to count in the range check: cut to 16 bits, -1 would become 0xFFFF and pass.
    EXPECT_EQ(readScanfNumber("-1", 0, 0xFFFF, HexLetters::Lower).why,
              "\"-1\" is out of range (0 to 0xffff)");
}

// Zero padding goes behind the "0x", as in 0x0000001f for 0x1F, so the leading zeros don't turn
// the text octal.
TEST(ReadScanfNumber, EveryShownHexValueReadsBack) {
    const uint32_t values[] = {0u, 1u, 0x1Fu, 0x1234567u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    for (uint32_t v : values)
        EXPECT_EQ(readScanfNumber(formatHex(v, 8), kMin32, kMax32, HexLetters::Lower).value, v);
}

// The command line's rule: the whole text or nothing, a leading 0 no octal mark.
TEST(ReadStrictNumber, TheWholeTextOrNothing) {
    struct Case {
        std::string text;
        // 64 bits wide because no 32-bit type holds both -2147483648 and 0xFFFFFFFF.
        int64_t min, max;
        std::optional<uint32_t> value;
        std::string why; // when no value
        // The base for digits without "0x": "1f" leaves "f" over in base 10 but reads as 31 in
        // base 16. The prefix is still accepted with 16.
        int plainBase = 10;
    };
    const Case cases[] = {
        {"7E0100", kMin32, kMax32, {}, "\"7E0100\" is not a number: \"E0100\" is left over"},
        {"0x7E0100", kMin32, kMax32, 0x7E0100u, ""},
        {"0X7e0100", kMin32, kMax32, 0x7E0100u, ""},
        {"010", kMin32, kMax32, 10u, ""}, // not octal
        {"0", kMin32, kMax32, 0u, ""},
        {"-8", kMin32, kMax32, 0xFFFFFFF8u, ""},
        {"+8", kMin32, kMax32, 8u, ""},
        {"-0x10", kMin32, kMax32, 0xFFFFFFF0u, ""},
        {"0xffffffff", kMin32, kMax32, 0xFFFFFFFFu, ""},
        {"4294967295", kMin32, kMax32, 0xFFFFFFFFu, ""},
        {"-2147483648", kMin32, kMax32, 0x80000000u, ""},
        {"4294967296", kMin32, kMax32, {}, "\"4294967296\" is out of range (-2147483648 to 0xFFFFFFFF)"},
        {"-2147483649", kMin32, kMax32, {}, "\"-2147483649\" is out of range (-2147483648 to 0xFFFFFFFF)"},
        {"99999999999999999999999",
         kMin32,
         kMax32,
         {},
         "\"99999999999999999999999\" is out of range (-2147483648 to 0xFFFFFFFF)"},
        {"0xFFFF", 0, 0xFFFF, 0xFFFFu, ""},
        {"0x12345", 0, 0xFFFF, {}, "\"0x12345\" is out of range (0 to 0xFFFF)"},
        {"-1", 0, 0xFFFF, {}, "\"-1\" is out of range (0 to 0xFFFF)"},
        {"12abc", kMin32, kMax32, {}, "\"12abc\" is not a number: \"abc\" is left over"},
        {"1.5", kMin32, kMax32, {}, "\"1.5\" is not a number: \".5\" is left over"},
        {"12 ", kMin32, kMax32, {}, "\"12 \" is not a number: \" \" is left over"},
        {" 12", kMin32, kMax32, {}, "\" 12\" is not a number: \" 12\" is left over"},
        {"0x", kMin32, kMax32, {}, "\"0x\" is not a number"},
        {"0xg", kMin32, kMax32, {}, "\"0xg\" is not a number: \"g\" is left over"},
        {"", kMin32, kMax32, {}, "\"\" is not a number"},
        {"-", kMin32, kMax32, {}, "\"-\" is not a number"},
        {"--1", kMin32, kMax32, {}, "\"--1\" is not a number: \"-1\" is left over"},
        {"abc", kMin32, kMax32, {}, "\"abc\" is not a number: \"abc\" is left over"},
        // A CRC: hexadecimal digits, with or without 0x.
        {"1f", 0, kMax32, {}, "\"1f\" is not a number: \"f\" is left over", 10},
        {"1f", 0, kMax32, 0x1Fu, "", 16},
        {"0x1F", 0, kMax32, 0x1Fu, "", 16},
        {"DEADBEEF", 0, kMax32, 0xDEADBEEFu, "", 16},
        {"1DEADBEEF", 0, kMax32, {}, "\"1DEADBEEF\" is out of range (0 to 0xFFFFFFFF)", 16},
        {"12g", 0, kMax32, {}, "\"12g\" is not a number: \"g\" is left over", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Upper affects the limit printed in the message (0xFFFF, not 0xffff); the text itself may
        // use either case, as "0X7e0100" shows.
        FieldNumber read = readStrictNumber(c.text, c.min, c.max, HexLetters::Upper, c.plainBase);
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.why, c.why);
    }
}

// The second argument is a minimum count of digits, without the "0x": shorter values are padded
// and longer ones kept whole.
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
    // Needs more than 32 bits: 5000000000 / 1024 is 4882812.5, and the half is dropped.
    EXPECT_EQ(formatKilobytes(5000000000), "4882812k");
}

} // namespace
} // namespace faldrane
