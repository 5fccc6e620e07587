// Inputs that fuzzing found to break an invariant, kept as regular cases.
#include "store/private_profile.h"
#include "store/settings_database.h"

#include <gtest/gtest.h>

#include <string>

namespace faldrane {
namespace {

// A key added to a section whose header line ends the text with a lone CR: the CR is no line
// end, so the new key needs one in front of it, or it would join the header line and be lost.
TEST(FuzzFindings, KeyAddedBehindALineEndingInALoneCrReadsBack) {
    struct Case {
        const char* text;
    };
    const Case cases[] = {{"[config]\r"}, {"[config]\nsavelist=1\r"}, {"[config]\r\nsavelist=1\r"},
                          {"[config]"},   {"[other]\r\nk=1\r"},       {"[other]\nk=1\r"}};
    for (const Case& c : cases) {
        std::string updated = profileUpdate(c.text, "config", "romdir", "D:\\games");
        bool found = false;
        EXPECT_EQ(profileLookup(updated, "config", "romdir", "<none>", &found), "D:\\games") << c.text;
        EXPECT_TRUE(found) << c.text;
        // What was there before stays.
        for (const char* section : {"config", "other"}) {
            for (const char* key : {"savelist", "k"}) {
                std::string before = profileLookup(c.text, section, key, "<none>");
                EXPECT_EQ(profileLookup(updated, section, key, "<none>"), before) << c.text << " " << key;
            }
        }
    }
}

// Database texts whose save did not read back to the same text: CRs right before a line end,
// also on a last line without a newline that carries a patch text. One save must give the
// text that every later save and load gives again.
TEST(FuzzFindings, SavedDatabaseReadsBackToTheSameText) {
    const std::string cases[] = {
        "22222223|   |7|0|0|0|0|0|7=AA\r\r",
        "02111111||1|2|3\r\r\r18=AA\n33333333|t|1|2|3|4|5|6|100=EE\r\r\n",
        "44444444|nul\0inside|1|2\r\r\n55555555|t|1|2|3|4|5|6|7=AA\r\n",
        "00000ABC|zero crc|1|2|3|4|5|6\0y|with|bar|1\r\n33333233|x\r|1\r=E\r",
    };
    for (const std::string& text : cases) {
        SettingsDatabase first;
        first.loadText(text);
        const std::string saved = first.saveText("\n");
        SettingsDatabase second;
        second.loadText(saved);
        EXPECT_EQ(second.saveText("\n"), saved) << text;
        EXPECT_EQ(second.size(), first.size()) << text;
        EXPECT_GT(first.size(), 0u) << text;
    }
}

} // namespace
} // namespace faldrane
