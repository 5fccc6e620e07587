// ROMs inside zip archives as the commands that add games meet them: archives expanded into
// their ROM members, the paths that name a member, and archives that cannot be read.
#include "core/path_text.h"
#include "core/rom_archive.h"
#include "app/intake.h"
#include "zip/zip_archive.h"

#include "support/test_files.h"
#include "support/zip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace faldrane {
namespace {

using test::TempFolder;
using test::writeZip;

// Each byte is its index times 7 plus the seed, cut to 8 bits: seed 1 gives 1, 8, 15 and so on,
// repeating after 256 bytes. Two seeds differ at every position, so a read that returned the wrong
// member's data would show.
std::vector<uint8_t> bytes(size_t size, uint8_t seed) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(i * 7 + seed);
    return out;
}

// The paths an intake of paths lists, and what it refuses: "path: reason".
std::vector<std::string> listed(const std::vector<std::string>& paths, const ArchiveReader* archives,
                                std::vector<std::string>* refused = nullptr) {
    // The reader may be null; the intake then has nothing to open archives with and treats them as
    // plain files.
    Intake intake(paths, {archives});
    std::vector<std::string> roms;
    for (const IntakeRom& rom : intake.roms())
        roms.push_back(rom.path);
    // Refusals are dropped when the caller passes no list, so such a test checks the accepted
    // paths only. The reason of an Unreadable refusal already begins with the path of the archive,
    // so putting the path in front here would show it twice.
    for (const IntakeRefusal& refusal : intake.refused())
        if (refused)
            refused->push_back(refusal.kind == IntakeRefusal::Kind::Unreadable
                                   ? refusal.reason
                                   : refusal.path + ": " + refusal.reason);
    return roms;
}

// Zeta stands before Alpha in the archive, so a list sorted by name would fail.
TEST(ZipRoms, AnArchiveGivesItsRomMembersInItsOrderAmongTheOtherPaths) {
    TempFolder dir("ziproms");
    const std::string set = dir.file("set.zip");
    writeZip(set, {{"Zeta.smc", bytes(4096, 1)},
                   {"readme.txt", bytes(100, 2)},
                   {"sub/", {}},
                   {"sub/Alpha.sfc", bytes(4096, 3), 0},
                   {"empty.smc", {}},
                   {"inner.zip", bytes(300, 4)}, // archives inside archives are not opened
                   {"cover.PNG", bytes(100, 5)}});
    test::writeFile(dir.file("plain.smc"), bytes(1024, 6));
    ZipReader zip;
    std::vector<std::string> failures;
    // The plain file is given on both sides of the archive and expected twice: the members take
    // the archive's place in the list, and a repeated path is kept.
    std::vector<std::string> expanded =
        listed({dir.file("plain.smc"), set, dir.file("plain.smc")}, &zip, &failures);
    // Inside the zip a member's folders are split by '/', while the listed path uses the
    // platform's separator.
    const std::string sub = std::string("sub") + kPathSeparator + "Alpha.sfc";
    EXPECT_EQ(expanded, (std::vector<std::string>{dir.file("plain.smc"), joinPath(set, "Zeta.smc"),
                                                  joinPath(set, sub), dir.file("plain.smc")}));
    // Members passed over, such as the text file, the inner archive and the empty .smc, are not
    // reported as refusals.
    EXPECT_TRUE(failures.empty());
    // Without a reader the archive stays a file, and it is not a ROM.
    EXPECT_EQ(listed({set}, nullptr, &failures), std::vector<std::string>{});
    EXPECT_EQ(failures, std::vector<std::string>{set + ": zip archive"});
}

TEST(ZipRoms, AFolderOpensTheArchivesInItInTheirNameOrder) {
    TempFolder dir("ziproms");
    std::filesystem::create_directories(dir / "roms" / "packs");
    // The upper-case extension must still count as a zip, and b2 is written before b1 to show that
    // members keep the archive's order even though files and folders are walked by name.
    writeZip(dir.file("roms/packs/B.ZIP"), {{"b2.smc", bytes(2048, 1)}, {"b1.smc", bytes(2048, 2)}});
    test::writeFile(dir.file("roms/a.smc"), bytes(2048, 3));
    test::writeFile(dir.file("roms/c.smc"), bytes(2048, 4));
    ZipReader zip;
    const std::string roms = joinPath(dir.str(), "roms");
    const std::string archive = joinPath(joinPath(roms, "packs"), "B.ZIP");
    // The folder's own files come first and those of its subfolder after them.
    EXPECT_EQ(listed({roms}, &zip),
              (std::vector<std::string>{joinPath(roms, "a.smc"), joinPath(roms, "c.smc"),
                                        joinPath(archive, "b2.smc"), joinPath(archive, "b1.smc")}));
}

// The good file stands between two unreadable archives, so a failure at the first must not end the
// intake.
TEST(ZipRoms, ArchivesThatCannotBeReadAddNothingAndSayWhy) {
    TempFolder dir("ziproms");
    writeZip(dir.file("locked.zip"), {{"secret.smc", bytes(4096, 1), Z_DEFLATED, "pw"}});
    // The bytes start with a local header's signature, but no central directory follows, so there
    // is no list of members to read.
    test::writeFile(dir.file("damaged.zip"), std::string_view("PK\x03\x04 and then nothing"));
    test::writeFile(dir.file("game.smc"), bytes(1024, 2));
    ZipReader zip;
    std::vector<std::string> failures;
    EXPECT_EQ(
        listed({dir.file("locked.zip"), dir.file("game.smc"), dir.file("damaged.zip")}, &zip, &failures),
        std::vector<std::string>{dir.file("game.smc")});
    EXPECT_EQ(failures, (std::vector<std::string>{
                            dir.file("locked.zip") +
                                ": an encrypted zip archive (secret.smc), which Faldrane cannot read",
                            dir.file("damaged.zip") + ": not a zip archive, or a damaged one"}));
}

TEST(ZipRoms, AMembersPathLeadsBackToTheArchiveAndTheMember) {
    TempFolder dir("ziproms");
    const std::string set = dir.file("set.zip");
    const std::vector<uint8_t> alpha = bytes(4096, 3);
    writeZip(set, {{"Zeta.smc", bytes(4096, 1)}, {"sub/Alpha.sfc", alpha}});
    ZipReader zip;
    // The path and the place are inverses: memberPath joins archive and member with the platform's
    // separator, and findMemberPlace must give the member back with '/', the form in which read
    // looks it up.
    const std::string path = memberPath(set, "sub/Alpha.sfc");
    EXPECT_EQ(path, joinPath(joinPath(set, "sub"), "Alpha.sfc"));
    std::optional<MemberPlace> place = findMemberPlace(path, zip);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->archivePath, set);
    EXPECT_EQ(place->member, "sub/Alpha.sfc");
    FileError error;
    EXPECT_EQ(zip.read(place->archivePath, place->member, 1u << 20, error), alpha) << error.message();
    // Not a member: a plain file, a folder named like an archive, the archive itself.
    test::writeFile(dir.file("game.smc"), bytes(100, 4));
    // A .zip ending alone does not make an archive: this one is a real folder, and the game in it
    // is an ordinary file.
    std::filesystem::create_directories(dir / "folder.zip");
    test::writeFile(dir.file("folder.zip/game.smc"), bytes(100, 5));
    for (const std::string& other :
         {dir.file("game.smc"), dir.file("folder.zip/game.smc"), set, joinPath(set, "")}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(findMemberPlace(other, zip));
    }
    EXPECT_FALSE(zip.read(set, "missing.smc", 1u << 20, error));
    EXPECT_EQ(error.message(), set + ": no missing.smc inside");
}

// A path under an archive names a member of it and nothing else: the rest is never resolved
// against the disk, where Windows would take "set.zip\\..\\secret.smc" for the file beside it.
TEST(ZipRoms, APathUnderAnArchiveNeverNamesAFileOnTheDisk) {
    TempFolder dir("ziproms");
    test::writeFile(dir.file("secret.smc"), bytes(4096, 1));
    const std::string set = dir.file("set.zip");
    writeZip(set, {{"Game.smc", bytes(4096, 2)}});
    ZipReader zip;
    const auto folder = std::make_shared<const std::string>(dir.str());
    // Resolved as text, "set.zip/../secret.smc" is the file beside the archive and
    // "set.zip/../set.zip" the archive itself; both exist, so a scan that fell back to the disk
    // would find something to open.
    const std::string up = std::string("set.zip") + kPathSeparator + ".." + kPathSeparator;
    for (const std::string& name : {up + "secret.smc", up + "set.zip"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(scanRomFile(folder, name, &zip));
        // Splitting the path succeeds even with ".." in it. The refusal comes later, from
        // scanArchiveMember, whose message quotes the member part as it was split off.
        std::optional<MemberPlace> place = findMemberPlace(joinPath(dir.str(), name), zip);
        ASSERT_TRUE(place);
        FileError error;
        EXPECT_FALSE(scanArchiveMember(*place, zip, error));
        EXPECT_EQ(error.message(),
                  set + ": no member can be named \"" + place->member + "\" (a \"..\" folder)");
    }
    // An ordinary member goes through the same call, which shows that the refusals above come from
    // the ".." and not from the path leading into an archive.
    EXPECT_TRUE(scanRomFile(folder, std::string("set.zip") + kPathSeparator + "Game.smc", &zip));
}

// A LoROM-looking ROM with SRAM and a PAL country code, so that the probe has flags to find.
std::vector<uint8_t> loRom(size_t size, uint8_t seed) {
    // The size must be at least 0x7FFE, since the writes below reach offset 0x7FFD unchecked. The
    // reset vector's low byte stays as filled: with seed 1 it is 0xE5, making the vector 0x80E5,
    // in the upper half of the bank where LoROM maps its ROM.
    std::vector<uint8_t> rom = bytes(size, seed);
    rom[0x7FD5] = 0x20; // map mode: LoROM
    rom[0x7FD8] = 3;    // SRAM size
    rom[0x7FD9] = 2;    // country: PAL
    rom[0x7FFD] = 0x80; // reset vector, high byte
    const std::string title = "LO GAME              ";
    std::copy(title.begin(), title.end(), rom.begin() + 0x7FC0);
    return rom;
}

TEST(ZipRoms, AMembersScanIsTheScanOfItsUnpackedFile) {
    TempFolder dir("ziproms");
    // The 512 bytes in front shift the whole ROM, moving its title from 0x7FC0 to 0x81C0.
    std::vector<uint8_t> headered(512, 0);
    std::vector<uint8_t> rom = loRom(0x10000, 7);
    headered.insert(headered.end(), rom.begin(), rom.end());
    struct Case {
        const char* member;
        std::vector<uint8_t> bytes;
    };
    // The last size, 70001, is one above a multiple of 4, so padding takes it to 70004.
    const Case cases[] = {
        {"Lo Game.smc", loRom(0x10000, 1)},
        {"sub/Copier_Game.sfc", headered},
        {"odd.smc", bytes(70001, 3)}, // padded to a multiple of 4
    };
    std::vector<test::ZipMemberData> members;
    for (const Case& c : cases)
        members.push_back({c.member, c.bytes});
    const std::string set = dir.file("set.zip");
    writeZip(set, members);
    ZipReader zip;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        FileError error;
        std::optional<RomScan> inside = scanArchiveMember({set, c.member}, zip, error);
        ASSERT_TRUE(inside) << error.message();
        // Without a slash find_last_of returns npos, and adding 1 wraps it to 0, which keeps the
        // whole name; "sub/Copier_Game.sfc" is cut from index 4.
        const std::string name = std::string(c.member).substr(std::string(c.member).find_last_of('/') + 1);
        test::writeFile(dir.file(name), c.bytes);
        // No reader is passed, so this is the scan of an ordinary file on the disk.
        ScanResult plain = scanRomFile(std::make_shared<const std::string>(dir.str()), name);
        ASSERT_TRUE(plain);
        EXPECT_EQ(inside->crc, plain->crc);
        EXPECT_EQ(inside->probeFlags, plain->probeFlags);
        EXPECT_EQ(inside->entry.headerTitle, plain->entry.headerTitle);
        EXPECT_EQ(inside->entry.headerSkip, plain->entry.headerSkip);
        EXPECT_EQ(inside->entry.settings.romSize, plain->entry.settings.romSize);
        // Named as the archive's folder, and the archive and member within it.
        EXPECT_EQ(*inside->entry.folder, dir.str());
        // The file name is relative to the folder and holds archive and member together, whereas
        // the member field keeps the name as the zip has it.
        EXPECT_EQ(inside->entry.fileName, memberPath("set.zip", c.member));
        EXPECT_EQ(inside->entry.member, c.member);
        EXPECT_EQ(inside->entry.path(), memberPath(set, c.member));
        EXPECT_EQ(inside->entry.romName(), name);
        EXPECT_EQ(memberPlaceOf(inside->entry).archivePath, set);
    }
    // The comparisons above would also pass if both scans were wrong in the same way, so one ROM
    // is checked against fixed values. The title is expected without the spaces that pad it in the
    // ROM.
    FileError error;
    std::optional<RomScan> lo = scanArchiveMember({set, "Lo Game.smc"}, zip, error);
    ASSERT_TRUE(lo) << error.message();
    EXPECT_EQ(lo->probeFlags, FLAG_SRAM | FLAG_PAL);
    EXPECT_EQ(lo->entry.headerTitle, "LO GAME");
}

} // namespace
} // namespace faldrane
