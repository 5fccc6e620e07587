/*
 * Sets out the INI rules in two layers. Tables of cases first run the functions that work on text
 * alone: looking up a key, listing a section, parsing an integer and updating one key. The later
 * tests call the profile functions that take a path, and check what the text rules cannot show:
 * defaults for absent files, cutting to the caller's buffer, failures, and which files are left in
 * the folder. Both layers depend on writing and reading being inverse, so a value that is accepted
 * must read back unchanged.
 */
#include "store/private_profile.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>

namespace faldrane {
namespace {

using test::readFileText;
using test::TempFolder;
using test::writeFile;

#ifdef _WIN32
const std::string kNl = "\r\n"; // line end of a file the functions create
#else
// Expected texts use this only where the text before has no line end to copy. A file that already
// has line ends keeps its own kind on every system.
const std::string kNl = "\n";
#endif

// --- Reading text ---------------------------------------------------------------------------

struct LookupCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    // When false, the lookup must hand back the caller's default, and the value below is not used.
    bool found;
    std::string value; // when found
};

// Names are compared without regard to case and with outer blanks removed. The search stops at the
// first section of the name and at the first line of the key: in "[a] x=1 [b] [A] k=3" the key k
// is not found in "a", although a later section of that name has it.
TEST(ProfileLookup, FindsKeysOfTheirSection) {
    // Blanks are trimmed before one matching pair of quotes is taken off, so the blanks inside the
    // quotes survive. A section line needs a ']' and its name runs to the last one, so "[a]b]
    // junk" names "a]b", while "[a" is an ordinary key line of the section before it.
    const LookupCase cases[] = {
        {"plain", "[config]\nsavelist=0\n", "config", "savelist", true, "0"},
        {"section and key ignore case", "[CONFIG]\nSaveList=0\n", "config", "SAVELIST", true, "0"},
        {"blanks around names and value", "  [ config ]  \n\t romdir =  C:\\roms x \t\n", "config", "romdir",
         true, "C:\\roms x"},
        {"comment line is no key", "[config]\n;romdir=a\nromdir=b\n", "config", "romdir", true, "b"},
        {"only a comment", "[config]\n  ; romdir=a\n", "config", "romdir", false, ""},
        {"missing section", "[other]\nromdir=a\n", "config", "romdir", false, ""},
        {"key of another section", "[a]\nk=1\n[b]\nk=2\n", "b", "k", true, "2"},
        {"section ends at the next one", "[a]\n[b]\nk=2\n", "a", "k", false, ""},
        {"key ahead of every section", "k=1\n[a]\n", "a", "k", false, ""},
        {"CR LF lines", "[a]\r\nk=v\r\n", "a", "k", true, "v"},
        {"value holds '='", "[a]\nk=x=y\n", "a", "k", true, "x=y"},
        {"empty value is found", "[a]\nk=\n", "a", "k", true, ""},
        {"first of two keys", "[a]\nk=1\nK=2\n", "a", "k", true, "1"},
        {"only the first section of a name counts", "[a]\nx=1\n[b]\n[A]\nk=3\n", "a", "k", false, ""},
        {"last line without line end", "[a]\nk=v", "a", "k", true, "v"},
        {"a key without '=' has no value and hides a later one", "[a]\nk\nk=v\n", "a", "k", false, ""},
        {"name is not a prefix", "[a]\nkey=v\n", "a", "k", false, ""},
        {"section name is not a prefix", "[ab]\nk=v\n", "a", "k", false, ""},
        {"empty text", "", "a", "k", false, ""},
        {"a line without ']' starts no section", "[a\nk=v\n", "a", "k", false, ""},
        {"a line without ']' is a key of the section before", "[b]\n[a\nk=v\n", "b", "k", true, "v"},
        {"the section name ends at the line's last ']'", "[a]b] junk\nk=v\n", "a]b", "k", true, "v"},
        {"keys ahead of every section have a section without a name", "k=v\n[a]\n", "", "k", true, "v"},
        {"double quotes taken off", "[a]\nk=\"v\"\n", "a", "k", true, "v"},
        {"single quotes taken off", "[a]\nk='v'\n", "a", "k", true, "v"},
        {"blanks inside quotes kept", "[a]\nk = \" v \" \n", "a", "k", true, " v "},
        {"quotes that do not match stay", "[a]\nk=\"v'\n", "a", "k", true, "\"v'"},
        {"one quote stays", "[a]\nk=\"\n", "a", "k", true, "\""},
        {"empty quotes", "[a]\nk=''\n", "a", "k", true, ""},
        {"quotes inside the value stay", "[a]\nk=x\"v\"\n", "a", "k", true, "x\"v\""},
        {"a lone CR ends a line", "[a]\rk=v\rj=w", "a", "k", true, "v"},
        {"form feed and ^Z are blanks", "[a]\nk=\fv\x1a\n", "a", "k", true, "v"},
        {"byte order mark ahead of the first section", "\xEF\xBB\xBF[a]\nk=v\n", "a", "k", true, "v"},
        {"byte order mark only at the start", "[b]\n\xEF\xBB\xBF[a]\nk=v\n", "a", "k", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of what is expected, so a lookup that forgets to set the flag
        // fails in either direction.
        bool found = !c.found;
        // The default is a text no case holds as a value, which keeps an empty value that was
        // found apart from a key that was not.
        std::string value = profileLookup(c.text, c.section, c.key, "<default>", &found);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(value, c.found ? c.value : std::string("<default>"));
    }
}

// A line without '=' is listed here with an empty value, whereas profileLookup reports such a key
// as not found. The second section, "[R]", is not merged into the first, so its key 4 is absent.
TEST(ProfileLookup, SectionEntriesInFileOrder) {
    auto entries = profileSectionEntries("[r]\n0=a\n 1 = \"b \" \n2\n[s]\n3=no\n[R]\n4=no\n", "r");
    const std::vector<std::pair<std::string, std::string>> expected = {{"0", "a"}, {"1", "b "}, {"2", ""}};
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(profileSectionEntries("[s]\n0=a\n", "r").empty());
}

struct IntCase {
    std::string value;
    int number;
};

// Leading blanks and one sign are accepted, then digits up to the first other character: "12abc"
// is 12, and "0x10" is 0 because reading stops at the x. A sign must touch its digits, so "- 5" is
// 0. One past either limit gives that limit, and the long runs of nines, too big even for 64 bits,
// must not wrap around.
TEST(ProfileInt, ReadsSignedDecimalAndSaturates) {
    const IntCase cases[] = {
        {"0", 0},
        {"1", 1},
        {"  42", 42},
        {"-7", -7},
        {"+5", 5},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parseProfileInt(c.value), c.number);
    }
}

// --- Updating text --------------------------------------------------------------------------

struct UpdateCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    // The whole text afterwards, so a change to any other line fails the case.
    std::string after;
};

// Replacing keeps the line up to the value and its line end, and drops whatever followed the '=':
// "k = old ; tail" becomes "k = v", because the tail was part of the value. A new key goes behind
// the section's last key or comment line and ahead of the blank lines that separate it from the
// next section.
TEST(ProfileUpdate, ChangesOnlyTheKeysLine) {
    // A value is written in quotes only when reading would otherwise alter it: one with blanks at
    // its ends, or one already inside a matching pair. 'v' is stored as "'v'", so taking off the
    // outer pair gives back the original. A single quote is no pair and needs nothing.
    const UpdateCase cases[] = {
        {"creates section and key in empty text", "", "a", "k", "v", "[a]" + kNl + "k=v" + kNl},
        {"replaces a value", "[a]\nk=old\nz=1\n", "a", "k", "v", "[a]\nk=v\nz=1\n"},
        {"keeps the key's spelling and spacing", "[A]\n  K = old  \n", "a", "k", "new", "[A]\n  K = new\n"},
        {"replaces an empty value", "[a]\nk=\n", "a", "k", "v", "[a]\nk=v\n"},
        {"appends behind the section's last key", "[a]\nx=1\n\n[b]\ny=2\n", "a", "k", "v",
         "[a]\nx=1\nk=v\n\n[b]\ny=2\n"},
        {"a comment line counts as a key line", "[a]\nx=1\n; note\n\n[b]\n", "a", "k", "v",
         "[a]\nx=1\n; note\nk=v\n\n[b]\n"},
        {"appends to an empty section", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\n[b]\n"},
        {"appends a missing section at the end", "[b]\ny=2\n", "a", "k", "v", "[b]\ny=2\n[a]\nk=v\n"},
        {"ends an unterminated last line first", "[b]\ny=2", "a", "k", "v", "[b]\ny=2\n[a]\nk=v\n"},
        {"appends behind an unterminated key line", "[a]\nx=1", "a", "k", "v", "[a]\nx=1\nk=v\n"},
        {"appends behind an unterminated section line", "[a]", "a", "k", "v", "[a]" + kNl + "k=v" + kNl},
        {"a lone CR ends a line", "[a]\nx=1\r", "a", "k", "v", "[a]\nx=1\rk=v\n"},
        {"a file of CR line ends", "[b]\r", "a", "k", "v", "[b]\r[a]\rk=v\r"},
        {"keeps CR LF when replacing", "[a]\r\nk=old\r\n", "a", "k", "v", "[a]\r\nk=v\r\n"},
        {"keeps CR LF when appending a key", "[a]\r\nx=1\r\n", "a", "k", "v", "[a]\r\nx=1\r\nk=v\r\n"},
        {"keeps CR LF when appending a section", "[b]\r\ny=2\r\n", "a", "k", "v",
         "[b]\r\ny=2\r\n[a]\r\nk=v\r\n"},
        {"keeps LF in a file of LF lines", "[b]\ny=2\n", "a", "k", "v", "[b]\ny=2\n[a]\nk=v\n"},
        {"other lines stay byte for byte", "; head \n[a]\n junk line\n k = old ; tail\n[z]\nq = 1 \n", "A",
         "K", "v", "; head \n[a]\n junk line\n k = v\n[z]\nq = 1 \n"},
        {"first section of a repeated name gets a new key", "[a]\nx=1\n[A]\ny=2\n", "a", "k", "v",
         "[a]\nx=1\nk=v\n[A]\ny=2\n"},
        {"only the first section of a name counts", "[a]\nx=1\n[b]\n[a]\nk=old\n", "a", "k", "v",
         "[a]\nx=1\nk=v\n[b]\n[a]\nk=old\n"},
        {"a key line without '=' gets the value", "[a]\n K \nz=1\n", "a", "k", "v", "[a]\n K=v\nz=1\n"},
        {"a line without ']' is no section", "[a\nk=old\n", "a", "k", "v", "[a\nk=old\n[a]\nk=v\n"},
        {"blanks at the ends are quoted", "[a]\nk=old\n", "a", "k", " v\t", "[a]\nk=\" v\t\"\n"},
        {"quotes around the value are quoted", "[a]\n", "a", "k", "'v'", "[a]\nk=\"'v'\"\n"},
        {"one quote needs none", "[a]\n", "a", "k", "\"", "[a]\nk=\"\n"},
        {"section name with ']'", "", "a]b", "k", "v", "[a]b]" + kNl + "k=v" + kNl},
        {"key ahead of every section is not the section's", "k=1\n[a]\n", "a", "k", "v", "k=1\n[a]\nk=v\n"},
        {"empty value", "[a]\nk=old\n", "a", "k", "", "[a]\nk=\n"},
        {"value with '='", "[a]\n", "a", "k", "x=y", "[a]\nk=x=y\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[a]\nx=1\n", "a", "k", "v", "\xEF\xBB\xBF[a]\nx=1\nk=v\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string after = profileUpdate(c.before, c.section, c.key, c.value);
        EXPECT_EQ(after, c.after);
        bool found = false;
        // Reads the new text with the lookup, which is what shows that the quoting is right: a
        // value of " v" and a tab stored without quotes would come back as a bare "v".
        EXPECT_EQ(profileLookup(after, c.section, c.key, "<default>", &found), c.value);
        EXPECT_TRUE(found);
    }
}

// A refused update returns its input unchanged. A line break would split the value over two lines,
// a lone CR included, and the key "k=x" would read back as k with the value "x=v". A key starting
// with '[' could turn its line into a section line as soon as the value held a ']'.
TEST(ProfileUpdate, RefusesWhatWouldNotReadBack) {
    const std::string before = "[a]\nk=old\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // An empty or blank section name is refused for writing, although the lookup accepts the empty
    // name for keys ahead of the first section.
    const Case cases[] = {
        {"a", "k", "two\nlines"}, {"a", "k", "cr\rhere"}, {"a", "k=x", "v"}, {"a", "", "v"},
        {"a", "  ", "v"},         {"a", "[x", "v"},       {"", "k", "v"},    {" ", "k", "v"},
        {"a\n", "k", "v"},        {"a", "k\n", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_EQ(profileUpdate(before, c.section, c.key, c.value), before);
    }
}

// --- The file functions ---------------------------------------------------------------------

TEST(PrivateProfileFile, MissingFileSectionOrKeyGivesTheDefault) {
    TempFolder dir;
    std::string path = dir.file("faldrane.ini");
    char buffer[32];
    // A file that does not exist is no error for the readers; they answer as they do for a missing
    // key.
    EXPECT_EQ(GetPrivateProfileIntA("config", "savelist", 7, path.c_str()), 7);
    // The result counts the characters stored without the closing zero, hence 1 for ".".
    EXPECT_EQ(GetPrivateProfileStringA("config", "romdir", ".", buffer, sizeof buffer, path.c_str()), 1u);
    EXPECT_STREQ(buffer, ".");

    writeFile(path, "[config]\nother=1\n[romlist]\ncount=x\n");
    EXPECT_EQ(GetPrivateProfileIntA("config", "savelist", 7, path.c_str()), 7);
    EXPECT_EQ(GetPrivateProfileIntA("nothere", "count", -3, path.c_str()), -3);
    EXPECT_EQ(GetPrivateProfileIntA("ROMLIST", "COUNT", 5, path.c_str()), 0); // present, no digits
    EXPECT_EQ(GetPrivateProfileStringA("config", "romdir", "dflt", buffer, sizeof buffer, path.c_str()), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_EQ(GetPrivateProfileStringA("config", "other", "dflt", buffer, sizeof buffer, path.c_str()), 1u);
    EXPECT_STREQ(buffer, "1");
    // A null default acts as an empty string, and the buffer is still terminated.
    EXPECT_EQ(GetPrivateProfileStringA("config", "romdir", nullptr, buffer, sizeof buffer, path.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST(PrivateProfileFile, OnlyRegularFilesAreRead) {
    TempFolder dir;
    // A folder stands where the file should be. Both readers must treat it like a missing file and
    // return their defaults.
    std::filesystem::create_directory(dir.file("faldrane.ini"));
    char buffer[8];
    EXPECT_EQ(GetPrivateProfileIntA("config", "savelist", 9, dir.file("faldrane.ini").c_str()), 9);
    EXPECT_EQ(
        GetPrivateProfileStringA("a", "k", "d", buffer, sizeof buffer, dir.file("faldrane.ini").c_str()), 1u);
    EXPECT_STREQ(buffer, "d");
}

// At most size - 1 characters are stored, followed by a zero, and the result is the number stored
// rather than the full length. With size 4, "abcdef" gives "abc" and 3.
TEST(PrivateProfileFile, StringIsCutToTheBuffer) {
    TempFolder dir;
    std::string path = dir.file("faldrane.ini");
    writeFile(path, "[a]\nk=abcdef\n");
    struct Case {
        uint32_t size;
        const char* key;
        std::string expected;
    };
    // "abcdef" needs 7 bytes, so sizes 6 and 7 lie on either side of a full fit. The default is
    // cut by the same rule: "xyz" with size 3 gives "xy".
    const Case cases[] = {
        {1, "k", ""},       {2, "k", "a"},        {4, "k", "abc"},      {6, "k", "abcde"},
        {7, "k", "abcdef"}, {100, "k", "abcdef"}, {3, "missing", "xy"}, {1, "missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + c.key);
        // Larger than the largest size in the table, so the byte just past the stated size can be
        // examined in every case.
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        uint32_t n = GetPrivateProfileStringA("a", c.key, "xyz", buffer, c.size, path.c_str());
        EXPECT_EQ(n, c.expected.size());
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(buffer[c.size], '#'); // nothing written past the buffer
    }
    // Size 0 has no room even for the closing zero, so the buffer must not be touched at all.
    char untouched[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GetPrivateProfileStringA("a", "k", "xyz", untouched, 0, path.c_str()), 0u);
    EXPECT_EQ(untouched[0], '#');
}

TEST(PrivateProfileFile, WriteCreatesTheFile) {
    TempFolder dir;
    std::string path = dir.file("faldrane.ini");
    ASSERT_TRUE(WritePrivateProfileStringA("config", "romdir", "/roms", path.c_str()));
    EXPECT_EQ(readFileText(path), "[config]" + kNl + "romdir=/roms" + kNl);
    ASSERT_TRUE(WritePrivateProfileStringA("config", "savelist", "0", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("romlist", "count", "2", path.c_str()));
    // "savelist" joins the section that already exists, while "romlist" is new and goes to the end
    // of the file.
    EXPECT_EQ(readFileText(path), "[config]" + kNl + "romdir=/roms" + kNl + "savelist=0" + kNl + "[romlist]" +
                                      kNl + "count=2" + kNl);
    EXPECT_EQ(GetPrivateProfileIntA("config", "savelist", 1, path.c_str()), 0);
    // The lock file stays in the folder after a successful write, so callers that list the folder
    // will see it.
    EXPECT_EQ(dir.listingText(), "faldrane.ini\nfaldrane.ini.lock\n"); // no temporary file left
}

TEST(PrivateProfileFile, WriteKeepsTheRestOfACrLfFile) {
    TempFolder dir;
    std::string path = dir.file("faldrane.ini");
    // The blank behind "old" shows that replacing drops trailing blanks, and the empty line ahead
    // of "[other]" shows where a new key goes: before it, not after.
    const std::string before = "; my settings\r\n[Config]\r\nRomDir = C:\\old \r\n\r\n[other]\r\nx=1\r\n";
    writeFile(path, before);
    ASSERT_TRUE(WritePrivateProfileStringA("config", "romdir", "C:\\new", path.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("config", "savelist", "1", path.c_str()));
    EXPECT_EQ(readFileText(path),
              "; my settings\r\n[Config]\r\nRomDir = C:\\new\r\nsavelist=1\r\n\r\n[other]\r\nx=1\r\n");
    char buffer[64];
    GetPrivateProfileStringA("CONFIG", "ROMDIR", "", buffer, sizeof buffer, path.c_str());
    EXPECT_STREQ(buffer, "C:\\new");
}

TEST(PrivateProfileFile, WriteFailuresReportFalseAndChangeNothing) {
    TempFolder dir;
    EXPECT_FALSE(WritePrivateProfileStringA("a", "k", "v", dir.file("no folder/faldrane.ini").c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("a", "k", "v", dir.path().string().c_str())); // a folder
    EXPECT_FALSE(WritePrivateProfileStringA("a", "k", "v", ""));
    // A null section, key or value is an error here. The Windows function of the same name deletes
    // the section for a null key and the key for a null value; these calls delete nothing.
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", dir.file("x.ini").c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("a", nullptr, "v", dir.file("x.ini").c_str()));
    EXPECT_FALSE(WritePrivateProfileStringA("a", "k", nullptr, dir.file("x.ini").c_str()));
    // Not even a lock file or the missing parent folder may appear after these failures.
    EXPECT_EQ(dir.listingText(), "");

    std::string path = dir.file("faldrane.ini");
    writeFile(path, "[a]\nk=old\n");
    EXPECT_FALSE(WritePrivateProfileStringA("a", "k", "line\nbreak", path.c_str()));
    EXPECT_EQ(readFileText(path), "[a]\nk=old\n");
    // No lock file either: a value that cannot be stored is refused before the file's lock is
    // taken.
    EXPECT_EQ(dir.listingText(), "faldrane.ini\n");
}

TEST(PrivateProfileFile, WritingTheSameValueLeavesTheFile) {
    TempFolder dir;
    std::string path = dir.file("faldrane.ini");
    writeFile(path, "[a]\nk=v\n");
    auto before = std::filesystem::last_write_time(path);
    // Moves the time an hour back, so that a rewrite would show even where the file system keeps
    // coarse times.
    std::filesystem::last_write_time(path, before - std::chrono::hours(1));
    // The names differ from the file's only in case, so they match the existing line and the text
    // would not change. The call reports success without rewriting the file.
    ASSERT_TRUE(WritePrivateProfileStringA("A", "K", "v", path.c_str()));
    EXPECT_EQ(std::filesystem::last_write_time(path), before - std::chrono::hours(1));
    EXPECT_EQ(readFileText(path), "[a]\nk=v\n");
}

} // namespace
} // namespace faldrane
