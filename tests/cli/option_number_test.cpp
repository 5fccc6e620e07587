// Numbers on the command line are read whole.
#include "cli/option_number.h"

#include <gtest/gtest.h>

#include <string>

namespace faldrane::cli {
namespace {

// Runs readOptionNumber over a table of texts, with a lowest and highest allowed value for each,
// and compares both results: the optional number it returns and the reason it leaves in the string
// passed to it. A text gives either a value and an empty reason, or no value and the full message.
// The wording tells two failures apart: a text that is no number, and a number outside the range.
TEST(ReadOptionNumber, TheWholeTextOrNothing) {
    struct Case {
        std::string text;
        // Signed 64 bits, because the wide range runs from -2147483648 to 0xFFFFFFFF and no 32-bit
        // type holds both ends.
        int64_t min, max;
        // A negative number is expected as its 32-bit two's complement: -8 is 0xFFFFFFF8.
        std::optional<uint32_t> value;
        std::string why; // when no value
    };
    // The left-over part starts where reading stopped, behind a sign or 0x already taken: "0xg"
    // leaves "g" and "--1" leaves "-1". When nothing follows the prefix, the message has no such
    // part.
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
        {"0x12345", 0, 0xFFFF, {}, "\"0x12345\" is out of range (0x0 to 0xFFFF)"},
        {"-1", 0, 0xFFFF, {}, "\"-1\" is out of range (0x0 to 0xFFFF)"},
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_EQ(readOptionNumber(c.text, c.min, c.max, why), c.value);
        EXPECT_EQ(why, c.why);
    }
}

} // namespace
} // namespace faldrane::cli
