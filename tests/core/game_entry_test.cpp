#include "core/clean_title.h"
#include "core/game_entry.h"
#include "core/path_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace faldrane {
namespace {

TEST(ComposeFlags, PutsMoreSettingsOnTopAndBoxesBelow) {
    EXPECT_EQ(composeFlags(0x12, true, false, false, true, true), 0x00120019u);
    EXPECT_EQ(composeFlags(0, false, true, true, false, false), FLAG_PAL | FLAG_SRAM);
    // Only the value's low 16 bits survive the shift.
    EXPECT_EQ(composeFlags(0x12345, false, false, false, false, false), 0x23450000u);
    EXPECT_EQ(moreSettings(composeFlags(0xFFFF, true, true, true, true, true)), 0xFFFF);
    EXPECT_EQ(composeFlags(0xFFFF, true, true, true, true, true) & 0xFFE0u, 0u);
}

TEST(GameSettingsTitle, SetAndRead) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"Space Race Two", "Space Race Two"},
        {std::string(31, 'x'), std::string(31, 'x')},
        {std::string(31, 'x') + "YZ", std::string(31, 'x')},
        {"", ""},
        {"a|b\r\nc", "a b  c"},
        {std::string("ab\0cd", 5), "ab"},
        {"  spaced  ", "  spaced  "},
    };
    for (const Case& c : cases) {
        GameSettings s;
        s.title.fill('q');
        s.setTitle(c.in);
        EXPECT_EQ(s.titleText(), c.out) << c.in;
        EXPECT_EQ(s.title[kMaxTitleLength], '\0');
        for (size_t i = c.out.size(); i < kTitleSize; ++i)
            EXPECT_EQ(s.title[i], '\0') << "byte " << i;
    }
}

TEST(GameSettingsTitle, UnterminatedFieldReadsAtMost31) {
    GameSettings s;
    s.title.fill('A');
    EXPECT_EQ(s.titleText(), std::string(31, 'A'));
}

TEST(ListRowText, MarkerSpaceTitle) {
    GameEntry entry;
    entry.settings.setTitle("ABC");
    EXPECT_EQ(listRowText(entry), "  ABC");
    entry.settings.patchText = std::make_shared<std::string>("|100=AA\n");
    EXPECT_EQ(listRowText(entry), "* ABC");
    entry.settings.setTitle("");
    EXPECT_EQ(listRowText(entry), "* ");
    entry.settings.patchText.reset();
    EXPECT_EQ(listRowText(entry), "  ");
    entry.settings.setTitle(std::string(31, 'T'));
    EXPECT_EQ(listRowText(entry), "  " + std::string(31, 'T'));
}

TEST(GameEntryPath, FolderSeparatorName) {
    GameEntry entry;
    entry.folder = std::make_shared<const std::string>("roms");
    entry.fileName = "game.smc";
    EXPECT_EQ(entry.path(), std::string("roms") + kPathSeparator + "game.smc");
}

TEST(CompareTitles, FoldsCaseThenUnsignedBytes) {
    struct Case {
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABD", -1}, {"ABC", "abc", 0}, {"ab", "abc", -1},      {"abc", "ab", 1},
        {"_a", "a", -1},    {"Z", "a", 1},     {"[", "a", -1},         {"", "", 0},
        {"", "a", -1},      {"a b", "ab", -1}, {"Game2", "game10", 1},
    };
    for (const Case& c : cases) {
        int r = compareTitles(c.a, c.b);
        int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

// Titles beyond ASCII sort by the letters a reader sees: an accented letter beside its plain
// one, in UTF-8 or Latin-1; characters without a plain spelling after every letter; titles that
// read alike in a fixed order.
TEST(CompareTitles, ByTheLettersAReaderSees) {
    struct Case {
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {"\xC3\x89lan", "Zipped", -1}, // Élan
        {"\xC3\x9C"
         "ber",
         "Zipped", -1}, // Über
        {"\xC3\x9C"
         "ber",
         "Ultra", -1},                            // "uber" before "ultra"
        {"Dam", "\xC3\x89lan", -1},               // "dam" before "elan"
        {"\xC9toile", "Zz", -1},                  // Latin-1 É
        {"Cora\xC3\xA7\xC3\xA3o", "Corazon", -1}, // Coração
        {"Stra\xC3\x9F"
         "e",
         "Strasse", 1}, // reads alike: the bytes decide
        {"Strasse",
         "Stra\xC3\x9F"
         "e",
         -1},
        {"Stra\xC3\x9F"
         "e",
         "Strasst", -1},                                      // "strasse" before "strasst"
        {"\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", "Zelda", 1}, // a Japanese name after the letters
        {"\xC3\x89LAN", "\xC3\x89lan", 0},                    // case still folds alone
        // Plain letters ahead of the first other character decide alone; past it, its
        // spelling does.
        {"Ab\xC3\x89", "Ac", -1},
        {"Stra", "Stra\xC3\x9F", -1},
        {"x\xC3\x9F", "xsz", -1}, // "xss" before "xsz", though 0xC3 is above 's'
        {"xsz", "x\xC3\x9F", 1},
    };
    for (const Case& c : cases) {
        int r = compareTitles(c.a, c.b);
        int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.sign) << '"' << c.a << "\" vs \"" << c.b << '"';
    }
}

// The order is that of the letters a reader sees (readerSortKey), then of the folded bytes, for
// any mix of plain letters and others: the shortcut taken on plain ASCII never departs from it.
TEST(CompareTitles, ShortcutAgreesWithTheSortKeys) {
    auto folded = [](std::string_view t) {
        std::string f(t);
        for (char& c : f)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return f;
    };
    auto sign = [](int r) { return (r > 0) - (r < 0); };
    auto expected = [&](std::string_view a, std::string_view b) {
        // std::string compares as unsigned bytes.
        if (int byKey = readerSortKey(a).compare(readerSortKey(b))) return sign(byKey);
        return sign(folded(a).compare(folded(b)));
    };
    const std::string pieces[] = {
        "a", "B", "s", "S", "z", " ", "[", "_", "\xC3\x89", "\xC3\x9F", "\xC9", "\xE3\x82\xB2", "ss", "e"};
    std::mt19937 gen(7);
    auto title = [&] {
        std::string t;
        for (size_t n = gen() % 6; n > 0; --n)
            t += pieces[gen() % std::size(pieces)];
        return t;
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string a = title(), b = title();
        ASSERT_EQ(sign(compareTitles(a, b)), expected(a, b)) << '"' << a << "\" vs \"" << b << '"';
    }
}

} // namespace
} // namespace faldrane
