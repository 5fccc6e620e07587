// Texts of the 8-bit code page in the JSON output.
#include "cli/json_out.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A document written piece by piece reads exactly as the whole one, with and without items.
TEST(JsonDocument, WrittenPieceByPieceAsTheWhole) {
    const Json head = {{"file", "a \"b\"\nc"},
                       {"pieces", Json::array({{{"name", "x"}, {"n", 1}}, {{"name", "y"}}})},
                       {"empty", Json::object()},
                       {"count", 2}};
    std::vector<Json> items = {{{"index", 0}, {"flags", {{"word", 1}, {"pal", true}}}, {"list", {1, 2}}},
                               {{"index", 1}, {"flags", {{"word", 0}}}, {"list", Json::array()}}};
    for (size_t count : {size_t{0}, size_t{1}, size_t{2}}) {
        SCOPED_TRACE(count);
        Json whole = head;
        whole["games"] = Json::array();
        for (size_t i = 0; i < count; ++i)
            whole["games"].push_back(items[i]);
        std::string written;
        size_t pieces = 0;
        JsonArrayStream stream(head, "games", [&](std::string_view piece) {
            written += piece;
            ++pieces;
        });
        for (size_t i = 0; i < count; ++i)
            stream.add(items[i]);
        stream.finish();
        EXPECT_EQ(written, jsonDocument(whole));
        EXPECT_EQ(pieces, count + 2); // the head, each item, the end
    }
}

} // namespace
} // namespace faldrane::cli
