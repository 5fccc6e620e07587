// Titles made from file names with dump tags and letters beyond ASCII.
#include "core/clean_title.h"
#include "core/rom_probe.h"

#include <gtest/gtest.h>

namespace faldrane {
namespace {

TEST(CleanTitle, TagsGoAndLettersBecomeAscii) {
    struct Case {
        const char* fileName;
        const char* title;
    };
    const Case cases[] = {
        {"Big Quest (U) [!].smc", "Big Quest"},
        {"Big Quest (Europe) (V1.1).sfc", "Big Quest"},
        {"Big_Quest_(U)_[h1].smc", "Big Quest"},       // '_' to space afterwards, as always
        {"(Beta) Big Quest [a1].fig", "Big Quest"},    // a leading tag
        {"Big Quest (Beta) Two.smc", "Big Quest Two"}, // one separator where a tag stood
        {"Big_(Beta)_Quest.smc", "Big Quest"},
        {"Big Quest [T+Ger1.00] (U).smc", "Big Quest"},
        {"Big Quest (unclosed.smc", "Big Quest (unclosed"}, // an open group is kept
        {"Pok\xC3\xA9mon Quest (J).sfc", "Pokemon Quest"},  // UTF-8 é
        {"Pok\xE9mon Quest (J).sfc", "Pokemon Quest"},      // Latin-1 é
        {"\xC3\x9C"
         "ber Kart.smc",
         "Uber Kart"}, // UTF-8 Ü
        {"\xDC"
         "ber Kart.smc",
         "Uber Kart"}, // Latin-1 Ü
        {"Stra\xC3\x9F"
         "e \xC3\x86on.smc",
         "Strasse AEon"},                                              // ß, Æ
        {"Caf\xC3\xA9 \xE2\x80\x93 Tale.smc", "Cafe - Tale"},          // en dash
        {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 Game (J).smc", "Game"}, // Japanese dropped
        // The plain rules follow: a name too long is cut behind the last whole word that fits.
        {"A Very Long Game Name That Goes On (U).smc", "A Very Long Game Name That Goes"},
        {"Super Mario World 2 - Yoshi's Island (U) [!].sfc", "Super Mario World 2 - Yoshi's"},
        {"Big.Quest.III (U).smc", "Big.Quest.III"},
        {"Space_Race_Two.smc", "Space Race Two"},
        // Nothing left after cleaning: the name as the plain rule makes it.
        {"(U) [!].smc", "(U) [!]"},
        {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0.smc", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0"},
        {"No Extension (U)", "No Extension"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(cleanTitleFromFileName(c.fileName), c.title);
    }
}

TEST(CleanTitle, TheRuleChoosesTheTitle) {
    EXPECT_EQ(titleForNewGame("Big Quest (U).smc", TitleRule::FileName), "Big Quest (U)");
    EXPECT_EQ(titleForNewGame("Big Quest (U).smc", TitleRule::Clean), "Big Quest");
}

} // namespace
} // namespace faldrane
