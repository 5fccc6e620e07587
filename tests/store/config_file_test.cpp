/*
 * Drives the reading and writing functions of the settings file through real files: a save-list
 * number, a ROM folder and a remembered list of paths whose length is the key "count" and whose
 * rows are the keys 0, 1, 2 and so on. The tests put INI text in a temporary folder or let the
 * writers make it, read it back through the same functions, and in places look at the raw text
 * too, since a read back alone shows only that reader and writer agree. No state passes from one
 * test to another.
 */
#include "store/config_file.h"

#include "store/private_profile.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace faldrane {
namespace {

using test::readFileText;
using test::TempFolder;
using test::writeFile;

// The folder listing is taken after all three reads, so an empty INI file or a lock file left
// behind by a reader would fail the test.
TEST(ConfigFile, DefaultsWithoutAFile) {
    TempFolder dir;
    std::string path = dir.file(kConfigFileName);
    EXPECT_EQ(readSaveList(path), 1);
    EXPECT_EQ(readRomDir(path), ".");
    EXPECT_TRUE(readRememberedList(path).empty());
    EXPECT_EQ(dir.listingText(), ""); // reading creates nothing
}

TEST(ConfigFile, DefaultsWithoutTheKeys) {
    TempFolder dir;
    std::string path = dir.file(kConfigFileName);
    // Row 0 is there, but "count" alone decides how many rows are read, so the list must still be
    // empty.
    writeFile(path, "[config]\nother=5\n[romlist]\n0=/x/y.smc\n");
    EXPECT_EQ(readSaveList(path), 1);
    EXPECT_EQ(readRomDir(path), ".");
    EXPECT_TRUE(readRememberedList(path).empty()); // no "count"
}

TEST(ConfigFile, WritesTheKeysAsTheyReadBack) {
    TempFolder dir;
    std::string path = dir.file(kConfigFileName);
    // 0 goes first because a missing key reads as 1: had this write been lost, the read below
    // would give the default and fail.
    ASSERT_TRUE(writeSaveList(path, 0));
    ASSERT_TRUE(writeRomDir(path, "/home/me/roms"));
    EXPECT_EQ(readSaveList(path), 0);
    EXPECT_EQ(readRomDir(path), "/home/me/roms");
    ASSERT_TRUE(writeSaveList(path, 1));
    EXPECT_EQ(readSaveList(path), 1);
    // A negative number shows that the value is kept as a signed integer and not reduced to 0 or
    // 1.
    ASSERT_TRUE(writeSaveList(path, -12));
    EXPECT_EQ(readSaveList(path), -12);
    std::string text = readFileText(path);
    EXPECT_NE(text.find("[config]"), std::string::npos);
    EXPECT_NE(text.find("savelist=-12"), std::string::npos);
    EXPECT_NE(text.find("romdir=/home/me/roms"), std::string::npos);
}

// Only the value read back is checked, so the cut may happen on writing or on reading. 300
// characters come back as 255, and exactly 255 come back whole.
TEST(ConfigFile, RomDirIsCutTo255Characters) {
    TempFolder dir;
    std::string path = dir.file(kConfigFileName);
    std::string longFolder(300, 'd');
    ASSERT_TRUE(writeRomDir(path, longFolder));
    EXPECT_EQ(readRomDir(path), std::string(255, 'd'));
    ASSERT_TRUE(writeRomDir(path, std::string(255, 'e')));
    EXPECT_EQ(readRomDir(path), std::string(255, 'e'));
}

TEST(ConfigFile, HandEditedSaveListReadsByTheIntegerRules) {
    TempFolder dir;
    std::string path = dir.file(kConfigFileName);
    // The default of 1 is for a missing key only. A key that is present without leading digits,
    // such as "yes" or an empty value, reads as 0.
    const std::pair<const char*, int> cases[] = {{"0", 0},   {"1", 1},   {"2", 2},
                                                 {"yes", 0}, {" 0 ", 0}, {"", 0}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        writeFile(path, std::string("[Config]\nSAVELIST=") + value + "\n");
        EXPECT_EQ(readSaveList(path), expected);
    }
}

struct RememberedCase {
    const char* name;
    std::string text;
    // One element for each row below "count"; a row whose key is missing or has no value is an
    // empty string, so positions always match the key numbers.
    std::vector<std::string> paths;
};

TEST(ConfigFile, RememberedListReadsCountKeys) {
    // Longer than the 16,383 characters a row may have, so the last case loses the final 3,617.
    const std::string longPath(20000, 'p');
    // A row is looked up by its index written in plain decimal, which is why "00" and "+1" match
    // nothing. With count=5 and only the keys 0 and 2, the result is five rows with 1, 3 and 4
    // empty.
    const std::vector<RememberedCase> cases = {
        {"three rows",
         "[romlist]\ncount=3\n0=/a/x.smc\n1=/b/y.smc\n2=/c/z.smc\n",
         {"/a/x.smc", "/b/y.smc", "/c/z.smc"}},
        {"rows in key order, not file order", "[romlist]\n1=second\ncount=2\n0=first\n", {"first", "second"}},
        {"count zero", "[romlist]\ncount=0\n0=/a/x.smc\n", {}},
        {"negative count", "[romlist]\ncount=-3\n0=/a/x.smc\n", {}},
        {"count not a number", "[romlist]\ncount=many\n0=/a/x.smc\n", {}},
        {"count larger than the keys present", "[romlist]\ncount=5\n0=a\n2=c\n", {"a", "", "c", "", ""}},
        {"keys at or above count stay unread", "[romlist]\ncount=2\n0=a\n1=b\n2=c\n3=d\n", {"a", "b"}},
        {"other spellings are other keys", "[romlist]\ncount=2\n00=x\n+1=y\n", {"", ""}},
        {"names and blanks as the INI rules read them",
         "[RomList]\nCOUNT = 2 \n 0 = a b \n1=\n",
         {"a b", ""}},
        {"first of a repeated key", "[romlist]\ncount=1\n0=one\n0=two\n", {"one"}},
        {"count of another section", "[config]\ncount=2\n[romlist]\n0=a\n", {}},
        {"CR LF file",
         "[romlist]\r\ncount=2\r\n0=C:\\g\\a.smc\r\n1=C:\\g\\b.smc\r\n",
         {"C:\\g\\a.smc", "C:\\g\\b.smc"}},
        {"path cut to 16,383 characters",
         "[romlist]\ncount=1\n0=" + longPath + "\n",
         {std::string(16383, 'p')}},
    };
    TempFolder dir;
    std::string path = dir.file(kConfigFileName);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path, c.text);
        EXPECT_EQ(readRememberedList(path), c.paths);
    }
}

TEST(ConfigFile, HugeCountIsCapped) {
    TempFolder dir;
    std::string path = dir.file(kConfigFileName);
    // The count is the largest 32-bit int. Without the cap the reader would try to build over two
    // billion rows from a file of three lines.
    writeFile(path, "[romlist]\ncount=2147483647\n0=first\n70000=far\n");
    std::vector<std::string> paths = readRememberedList(path);
    // An assertion that stops the test, because the lines below index the list and need its rows
    // to exist.
    ASSERT_EQ(paths.size(), kMaxRememberedRows);
    EXPECT_EQ(paths[0], "first");
    EXPECT_EQ(paths[1], "");
    EXPECT_EQ(paths.back(), "");
}

TEST(ConfigFile, RecordedListReadsBackThroughTheProfileFunctions) {
    TempFolder dir;
    std::string path = dir.file(kConfigFileName);
    // Gives the file a second section, so the last check can show that writing the list leaves
    // other keys alone.
    ASSERT_TRUE(writeSaveList(path, 1));
    // Five rows recorded once, then three: keys 3 and 4 stay in the file and are not read.
    for (int count : {5, 3}) {
        ASSERT_TRUE(WritePrivateProfileStringA(kSectionRomList, kKeyCount, std::to_string(count).c_str(),
                                               path.c_str()));
        for (int i = 0; i < count; ++i) {
            std::string value = "/roms/" + std::to_string(count) + "_" + std::to_string(i) + ".smc";
            ASSERT_TRUE(WritePrivateProfileStringA(kSectionRomList, std::to_string(i).c_str(), value.c_str(),
                                                   path.c_str()));
        }
    }
    EXPECT_EQ(readRememberedList(path),
              (std::vector<std::string>{"/roms/3_0.smc", "/roms/3_1.smc", "/roms/3_2.smc"}));
    // Nothing removes the surplus rows of the longer list; only the smaller "count" keeps them
    // from being read.
    EXPECT_NE(readFileText(path).find("4=/roms/5_4.smc"), std::string::npos);
    EXPECT_EQ(readSaveList(path), 1);
}

// The remembered list is written in one rewrite; the file must end as the profile functions
// leave it when they write "count" and each row in turn.
TEST(ConfigFile, RememberedListIsWrittenAsKeyByKeyWritesLeaveIt) {
    const std::vector<std::string> rows = {"/roms/a.smc", "/roms/b b.smc", "C:\\g\\c.smc"};
    // A null text means that no file exists at all, which is a different start from an existing
    // empty file.
    const std::pair<const char*, const char*> cases[] = {
        {"no file", nullptr},
        {"empty file", ""},
        {"other section only", "[config]\nsavelist=1\n"},
        {"no line end at the end", "[config]\nsavelist=1"},
        {"a line ending in a lone CR", "[config]\r"},
        {"a longer list of an earlier build", "[romlist]\ncount=5\n0=o0\n1=o1\n2=o2\n3=o3\n4=o4\n"},
        {"a shorter one, between other sections",
         "[config]\nsavelist=1\n[RomList]\nCOUNT = 1\n 0 = old\nnote=kept\n[other]\nx=1\n"},
        {"the section twice", "[romlist]\ncount=1\n[config]\nsavelist=0\n[romlist]\n0=second\n1=late\n"},
        {"CR LF file", "[config]\r\nsavelist=1\r\n[romlist]\r\ncount=1\r\n0=x\r\n"},
        {"comments and blank lines", "; mine\n\n[romlist]\n; rows\ncount=0\n\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // A new folder for each case, so neither file starts with what the case before wrote.
        TempFolder dir;
        const std::string path = dir.file(kConfigFileName), expected = dir.file("expected.ini");
        if (text) {
            writeFile(path, text);
            writeFile(expected, text);
        }
        // "count" must come before the rows: a new key is appended behind the last one of its
        // section, so the order of the calls fixes the order of the lines being compared.
        ASSERT_TRUE(WritePrivateProfileStringA(kSectionRomList, kKeyCount, "3", expected.c_str()));
        for (size_t i = 0; i < rows.size(); ++i)
            ASSERT_TRUE(WritePrivateProfileStringA(kSectionRomList, std::to_string(i).c_str(),
                                                   rows[i].c_str(), expected.c_str()));
        ASSERT_TRUE(writeRememberedList(path, rows));
        // Compares whole files, so line ends, spacing, comments and leftover rows count too. In
        // the case of five old rows, 3=o3 and 4=o4 remain in both files.
        EXPECT_EQ(readFileText(path), readFileText(expected));
        EXPECT_EQ(readRememberedList(path), rows);
    }
}

TEST(ConfigFile, RememberedListLeavesNoRowOfAnEarlierList) {
    TempFolder dir;
    const std::string path = dir.file(kConfigFileName);
    writeFile(path, "[romlist]\ncount=3\n0=/old/a\n1=/old/b\n2=/old/c\n");
    // A path no INI line can hold leaves its row empty rather than the earlier list's.
    ASSERT_TRUE(writeRememberedList(path, {"/new/a", "/new/line\nbreak", "/new/c"}));
    EXPECT_EQ(readRememberedList(path), (std::vector<std::string>{"/new/a", "", "/new/c"}));
    // An empty list still has to write count=0; otherwise the old count of 3 would bring the
    // earlier rows back.
    ASSERT_TRUE(writeRememberedList(path, {}));
    EXPECT_TRUE(readRememberedList(path).empty());
    EXPECT_NE(readFileText(path).find("count=0"), std::string::npos);
}

TEST(ConfigFile, RememberedListThatCannotBeWrittenLeavesEverythingAsItWas) {
    TempFolder dir;
    std::filesystem::create_directory(dir.file("folder.ini"));
    EXPECT_FALSE(writeRememberedList(dir.file("folder.ini"), {"/a"}));
    EXPECT_FALSE(writeRememberedList(dir.file("no/such/folder.ini"), {"/a"}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder.ini")));
    // An empty folder shows that the failed write put no temporary or lock file inside it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder.ini")));
}

} // namespace
} // namespace faldrane
