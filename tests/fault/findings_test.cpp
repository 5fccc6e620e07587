// Inputs that fuzzing found to break an invariant, kept as regular cases.
#include "store/private_profile.h"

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
    const Case cases[] = {{"[config]\r"},           {"[config]\nsavelist=1\r"}, {"[config]\r\nsavelist=1\r"},
                          {"[config]"},             {"[other]\r\nk=1\r"},       {"[other]\nk=1\r"}};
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

} // namespace
} // namespace faldrane
