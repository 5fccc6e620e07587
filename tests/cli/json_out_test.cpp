// Texts of the 8-bit code page in the JSON output.
#include "cli/json_out.h"

#include <gtest/gtest.h>

namespace faldrane::cli {
namespace {

TEST(JsonText, Utf8KeptAndOtherBytesReadAsLatin1) {
    struct Case {
        std::string bytes, utf8;
    };
    const Case cases[] = {
        {"Plain | title", "Plain | title"},
        {"/home/m\xC3\xBCller/a.smc", "/home/m\xC3\xBCller/a.smc"}, // valid UTF-8 stays
        {"M\xFCller", "M\xC3\xBCller"},                             // Latin-1 u umlaut
        {"\xC3", "\xC3\x83"},                                       // a lead byte alone
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                           // overlong: not UTF-8
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},               // a surrogate: not UTF-8
        {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},                   // four bytes
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(jsonText(c.bytes).get<std::string>(), c.utf8);
    }
    // Control characters are escaped in the document.
    EXPECT_EQ(jsonDocument(jsonText("a\tb\x01\"")), "\"a\\tb\\u0001\\\"\"\n");
}

} // namespace
} // namespace faldrane::cli
