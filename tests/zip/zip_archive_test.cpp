// The zip reader: members in the archive's order, their bytes, and the archives it refuses.
#include "zip/zip_archive.h"

#include "support/test_files.h"
#include "support/zip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace faldrane {
namespace {

using test::TempFolder;
using test::writeZip;
using test::ZipMemberData;

std::vector<uint8_t> pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<uint8_t>(x % 7); // compressible, so that deflate has work to do
    }
    return out;
}

TEST(ZipArchive, MembersInTheArchivesOrderWithTheirBytes) {
    TempFolder dir("zip");
    std::vector<ZipMemberData> members = {
        {"Zeta Game.smc", pattern(70000, 1)},
        {"games/", {}, 0}, // a folder entry
        {"games/Alpha.sfc", pattern(512 + 32768, 2), 0},
        {"empty.txt", {}},
    };
    writeZip(dir.file("set.zip"), members);
    FileError error;
    std::unique_ptr<ZipArchive> zip = ZipArchive::open(dir.file("set.zip"), error);
    ASSERT_TRUE(zip) << error.message();
    ASSERT_EQ(zip->members().size(), 3u);
    EXPECT_EQ(zip->members()[0].name, "Zeta Game.smc");
    EXPECT_EQ(zip->members()[1].name, "games/Alpha.sfc");
    EXPECT_EQ(zip->members()[2].name, "empty.txt");
    EXPECT_EQ(zip->members()[0].size, 70000u);
    // Read out of order, and twice.
    for (size_t i : {1u, 0u, 2u, 1u}) {
        const ZipMemberData& m = members[i == 0 ? 0 : i == 1 ? 2 : 3];
        std::optional<std::vector<uint8_t>> bytes = zip->read(i, 1u << 26, error);
        ASSERT_TRUE(bytes) << error.message();
        EXPECT_EQ(*bytes, m.bytes) << m.name;
    }
    std::optional<std::vector<uint8_t>> big = zip->read(0, 69999, error);
    EXPECT_FALSE(big);
    EXPECT_EQ(error.message(), dir.file("set.zip") + ": Zeta Game.smc: too large (70000 bytes)");
}

TEST(ZipArchive, RefusesWhatItCannotReadWithAMessageNamingTheArchive) {
    TempFolder dir("zip");
    std::vector<uint8_t> good = pattern(4096, 3);
    writeZip(dir.file("locked.zip"), {{"plain.smc", good}, {"secret.smc", good, Z_DEFLATED, "pw"}});
    // minizip writes no bzip2: a stored member gets bzip2's method number (12) in its headers.
    writeZip(dir.file("bzip2.zip"), {{"packed.smc", good, 0}});
    std::vector<uint8_t> bzip2 = test::readFileBytes(dir.file("bzip2.zip"));
    bzip2[8] = 12; // the local header's method
    const std::string central = "PK\x01\x02";
    auto at = std::search(bzip2.begin(), bzip2.end(), central.begin(), central.end());
    ASSERT_NE(at, bzip2.end());
    at[10] = 12; // the central directory's method
    test::writeFile(dir.file("bzip2.zip"), bzip2);
    test::writeFile(dir.file("not.zip"), std::string_view("PK\x03\x04 but nothing more"));
    test::writeFile(dir.file("empty.zip"), std::string_view());
    struct Case {
        const char* file;
        std::string message;
    };
    const Case cases[] = {
        {"locked.zip", ": an encrypted zip archive (secret.smc), which Faldrane cannot read"},
        {"bzip2.zip", ": a zip archive packed by a method Faldrane cannot read (method 12, packed.smc)"},
        {"not.zip", ": not a zip archive, or a damaged one"},
        {"empty.zip", ": not a zip archive, or a damaged one"},
        {"missing.zip", ": not a zip archive, or a damaged one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FileError error;
        EXPECT_FALSE(ZipArchive::open(dir.file(c.file), error));
        EXPECT_EQ(error.message(), dir.file(c.file) + c.message);
    }
}

// A member's name is a name inside the archive: one that could name a file outside it refuses
// the whole archive, and so do two members of one name, of which a path could name one only.
TEST(ZipArchive, RefusesMemberNamesThatLeaveTheArchiveOrRepeat) {
    TempFolder dir("zip");
    const std::vector<uint8_t> rom = pattern(4096, 5);
    struct Case {
        std::vector<std::string> names;
        std::string message;
    };
    const Case cases[] = {
        {{"G.smc", "../../../secret_notes"},
         "a zip archive with a member named \"../../../secret_notes\" (a \"..\" folder), which could name a "
         "file outside it"},
        {{"sub/../../x.smc"},
         "a zip archive with a member named \"sub/../../x.smc\" (a \"..\" folder), which could name a file "
         "outside it"},
        {{"../"},
         "a zip archive with a member named \"../\" (a \"..\" folder), which could name a file outside it"},
        {{"/etc/passwd"},
         "a zip archive with a member named \"/etc/passwd\" (an absolute name), which could name a file "
         "outside it"},
        {{"C:/x.smc"},
         "a zip archive with a member named \"C:/x.smc\" (a drive letter), which could name a file outside "
         "it"},
        {{"..\\..\\x.smc"},
         "a zip archive with a member named \"..\\..\\x.smc\" (a backslash), which could name a file "
         "outside it"},
        {{"Game.smc", "Other.smc", "Game.smc"},
         "a zip archive with two members named \"Game.smc\", which Faldrane cannot tell apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<ZipMemberData> members;
        for (const std::string& name : c.names)
            members.push_back({name, rom});
        writeZip(dir.file("hostile.zip"), members);
        FileError error;
        EXPECT_FALSE(ZipArchive::open(dir.file("hostile.zip"), error));
        EXPECT_EQ(error.message(), dir.file("hostile.zip") + ": " + c.message);
    }
    // Names that only look odd stay inside and are read by exactly that name.
    writeZip(dir.file("odd.zip"),
             {{"./x.smc", rom}, {"a//x.smc", rom}, {"..x/y..smc", rom}, {"ab:c.smc", rom}});
    FileError error;
    std::unique_ptr<ZipArchive> odd = ZipArchive::open(dir.file("odd.zip"), error);
    ASSERT_TRUE(odd) << error.message();
    ASSERT_EQ(odd->members().size(), 4u);
    EXPECT_EQ(odd->members()[1].name, "a//x.smc");
}

// An archive of members and one without any, which minizip alone takes for a damaged file.
TEST(ZipArchive, AnArchiveWithoutMembersIsEmptyNotDamaged) {
    TempFolder dir("zip");
    writeZip(dir.file("empty.zip"), {});
    ASSERT_EQ(test::readFileBytes(dir.file("empty.zip")).size(), 22u);
    FileError error;
    std::unique_ptr<ZipArchive> zip = ZipArchive::open(dir.file("empty.zip"), error);
    ASSERT_TRUE(zip) << error.message();
    EXPECT_TRUE(zip->members().empty());
    EXPECT_FALSE(zip->find("x.smc"));
}

#ifndef _WIN32
// While a command holds the reader, an archive is opened once and read from that one opening;
// outside of a command each read opens it anew. (An archive replaced meanwhile tells which.)
TEST(ZipReader, AHeldReaderOpensEachArchiveOnce) {
    TempFolder dir("zip");
    const std::string set = dir.file("set.zip");
    const std::vector<uint8_t> first = pattern(4096, 6), second = pattern(4096, 7);
    writeZip(set, {{"a.smc", first}, {"b.smc", first}});
    writeZip(dir.file("new.zip"), {{"a.smc", second}, {"b.smc", second}});
    ZipReader zip;
    FileError error;
    {
        ArchiveHold hold(&zip);
        ASSERT_EQ(zip.read(set, "a.smc", 1u << 20, error), first) << error.message();
        std::filesystem::rename(dir.file("new.zip"), set);
        EXPECT_EQ(zip.read(set, "b.smc", 1u << 20, error), first) << error.message();
        std::optional<std::vector<ArchiveMember>> members = zip.members(set, error);
        ASSERT_TRUE(members) << error.message();
        EXPECT_EQ(members->size(), 2u);
    }
    EXPECT_EQ(zip.read(set, "b.smc", 1u << 20, error), second) << error.message();
    EXPECT_FALSE(zip.read(set, "c.smc", 1u << 20, error));
    EXPECT_EQ(error.path, set);
    EXPECT_EQ(error.reason, "no c.smc inside");
}
#endif

TEST(ZipArchive, DamagedDataIsAnErrorNotWrongBytes) {
    TempFolder dir("zip");
    std::vector<uint8_t> data = pattern(20000, 4);
    for (int method : {0, Z_DEFLATED}) {
        SCOPED_TRACE(method);
        writeZip(dir.file("bad.zip"), {{"game.smc", data, method}});
        std::vector<uint8_t> bytes = test::readFileBytes(dir.file("bad.zip"));
        bytes[30 + 8 + 100] ^= 0x55; // inside the member's data, behind its local header and name
        test::writeFile(dir.file("bad.zip"), bytes);
        FileError error;
        std::unique_ptr<ZipArchive> zip = ZipArchive::open(dir.file("bad.zip"), error);
        ASSERT_TRUE(zip) << error.message(); // the directory is whole
        EXPECT_FALSE(zip->read(0, 1u << 26, error));
        EXPECT_EQ(error.message(), dir.file("bad.zip") + ": game.smc: damaged, cannot be unpacked");
    }
}

TEST(ZipName, DotZipInAnyCase) {
    EXPECT_TRUE(isZipName("a.zip"));
    EXPECT_TRUE(isZipName("Games.ZIP"));
    EXPECT_TRUE(isZipName(".Zip"));
    EXPECT_FALSE(isZipName("zip"));
    EXPECT_FALSE(isZipName("a.zip.smc"));
}

} // namespace
} // namespace faldrane
