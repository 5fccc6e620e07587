// faldrane-cli build and show with folders among the ROMs named.
#include "cli_fixture.h"

#include "assets/builtin_pieces.h"
#include "core/image_builder.h"

#ifdef FALDRANE_HAVE_ZIP
#include "core/rom_archive.h"
#include "support/zip_writer.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace faldrane::cli::testing {
namespace {

TEST(CliIntake, AFolderGivesItsRomsInNameOrderAsIfEachWereNamed) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    fs::create_directories(dir.path() / "col" / "Sub");
    writeFile(dir.file("col/zeta.smc"), patternBytes(1024, 1));
    writeFile(dir.file("col/Sub/alpha.sfc"), patternBytes(2048, 2));
    writeFile(dir.file("col/Beta.SMC"), patternBytes(4096, 3));
    writeFile(dir.file("col/readme.txt"), std::string_view("skipped without a word"));
    writeFile(dir.file("col/blank.smc"), std::string_view());
    writeFile(dir.file("first.smc"), patternBytes(512 + 1024, 4));

    CliRun folder = runCli(dir.path(), {"build", "--no-remember", "-o", "folder.GBA", "first.smc", "col"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.err, "");
    EXPECT_NE(folder.out.find(": 4 games"), std::string::npos) << folder.out;
    CliRun named = runCli(dir.path(), {"build", "--no-remember", "-o", "named.GBA", "first.smc",
                                          "col/Beta.SMC", "col/Sub/alpha.sfc", "col/zeta.smc"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(readFileBytes(dir.file("folder.GBA")), readFileBytes(dir.file("named.GBA")));

    // show takes folders the same way.
    CliRun shown = runCli(dir.path(), {"show", "col"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    size_t beta = shown.out.find("Beta.SMC\n"), alpha = shown.out.find("alpha.sfc\n"),
           zeta = shown.out.find("zeta.smc\n");
    ASSERT_NE(zeta, std::string::npos) << shown.out;
    EXPECT_LT(beta, alpha);
    EXPECT_LT(alpha, zeta);
    EXPECT_EQ(shown.out.find("readme"), std::string::npos);
}

#ifdef FALDRANE_HAVE_ZIP
// A zip archive builds, byte for byte, the image that its ROMs unpacked into a folder build:
// headers, sizes, CRCs, the copier header skipped, fill bytes and a stored patch text.
TEST(CliIntake, AZipArchiveBuildsTheImageItsUnpackedFilesBuild) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    // 65,537 bytes pad to 65,540: no copier header, 3 fill bytes.
    const std::vector<uint8_t> copier = patternBytes(512 + 32768, 1), odd = patternBytes(65537, 2),
                               plain = patternBytes(32768, 4);
    // The copier-headed game has a patch text stored for its data.
    std::vector<uint8_t> data(copier.begin() + 512, copier.end());
    std::string stored = datLine(referenceCrc(data), "Patched");
    stored.insert(stored.size() - 1, "|1a=00ff");
    writeFile(dir.file("faldrane.dat"), stored);
    test::writeZip(dir.file("set.zip"), {{"b copier.smc", copier},
                                         {"notes.txt", {'h', 'i'}},
                                         {"deep/a odd.sfc", odd, 0},
                                         {"deep/c plain.smc", plain}});
    fs::create_directories(dir.path() / "unpacked" / "deep");
    writeFile(dir.file("unpacked/b copier.smc"), copier);
    writeFile(dir.file("unpacked/deep/a odd.sfc"), odd);
    writeFile(dir.file("unpacked/deep/c plain.smc"), plain);

    CliRun zipped = runCli(dir.path(), {"build", "--no-remember", "-o", "zipped.GBA", "set.zip"});
    ASSERT_EQ(zipped.status, 0) << zipped.err;
    EXPECT_NE(zipped.out.find(": 3 games"), std::string::npos) << zipped.out;
    CliRun unpacked =
        runCli(dir.path(), {"build", "--no-remember", "-o", "unpacked.GBA", "unpacked/b copier.smc",
                            "unpacked/deep/a odd.sfc", "unpacked/deep/c plain.smc"});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const std::vector<uint8_t> image = readFileBytes(dir.file("zipped.GBA"));
    EXPECT_EQ(image, readFileBytes(dir.file("unpacked.GBA")));
    std::vector<uint8_t> patchedData = data;
    patchedData[0x1A] = 0x00;
    patchedData[0x1B] = 0xFF;
    EXPECT_EQ(
        compareImage(layOut(smallPieces(), {{"PATCHED", referenceCrc(data), 0, 0, 0, 0, 0, 0, patchedData},
                                            {"A ODD", referenceCrc(odd), 0, 0, 0, 0, 0, 0, odd},
                                            {"C PLAIN", referenceCrc(plain), 0, 0, 0, 0, 0, 0, plain}}),
                     image),
        "");

    // The archive is an input of the build, which never writes over it.
    const std::vector<uint8_t> archive = readFileBytes(dir.file("set.zip"));
    CliRun over = runCli(dir.path(), {"build", "--no-remember", "-o", "set.zip", "set.zip"});
    EXPECT_EQ(over.status, 1);
    EXPECT_NE(over.err.find("is an input of the build"), std::string::npos) << over.err;
    EXPECT_EQ(readFileBytes(dir.file("set.zip")), archive);

    // A member named as if the archive were a folder is taken too, and show names it so.
    const std::string member = memberPath(dir.file("set.zip"), "deep/a odd.sfc");
    CliRun one = runCli(dir.path(), {"build", "--no-remember", "-o", "one.GBA", member});
    ASSERT_EQ(one.status, 0) << one.err;
    CliRun shown = runCli(dir.path(), {"show", member});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("  file: " + member + "\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("title: a odd\n"), std::string::npos) << shown.out;
}

// A member's name is a name inside its archive and nothing else: no path that leads out of an
// archive reaches a file on the disk, neither from the archive's own names nor as an argument.
TEST(CliIntake, AMemberNameNeverLeadsOutOfItsArchive) {
    TempFolder dir;
    const fs::path work = dir.path() / "a" / "b" / "c";
    fs::create_directories(work / "roms");
    writePieces(dir, smallPieces());
    for (const char* piece :
         {"faldrane_debug.bin", "background.bin", "background.pal", "font.bin", "font.pal"})
        fs::copy_file(dir.path() / piece, work / piece);
    const std::string secret = "secret notes, three folders up";
    writeFile(dir.file("secret_notes"), secret);
    test::writeZip((work / "roms" / "evil.zip").string(),
                   {{"G.smc", patternBytes(4096, 1)}, {"../../../secret_notes", {'d', 'e', 'c', 'o', 'y'}}});
    test::writeZip((work / "roms" / "set.zip").string(), {{"G.smc", patternBytes(4096, 2)}});

    CliRun evil = runCli(work, {"build", "--no-remember", "-o", "out.gba", "roms/evil.zip"});
    EXPECT_EQ(evil.status, 1);
    EXPECT_EQ(evil.err, "faldrane-cli: roms/evil.zip: a zip archive with a member named "
                        "\"../../../secret_notes\" (a \"..\" folder), which could name a file outside it\n");
    EXPECT_FALSE(fs::exists(work / "out.gba"));

    // The same path named on the command line, where tidying it would reach the file.
    const std::string climb = "roms/set.zip/../../../../../secret_notes";
    const std::string why =
        "roms/set.zip: no member can be named \"../../../../../secret_notes\" (a \"..\" folder)";
    CliRun built = runCli(work, {"build", "--no-remember", "-o", "out.gba", "roms/set.zip/G.smc", climb});
    EXPECT_EQ(built.status, 1);
    EXPECT_EQ(built.err, "faldrane-cli: can't read ROM " + climb + ": " + why + "\n");
    EXPECT_FALSE(fs::exists(work / "out.gba"));
    CliRun shown = runCli(work, {"show", climb});
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.err, "faldrane-cli: can't read ROM " + climb + ": " + why + "\n");
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(readFileBytes(dir.file("secret_notes")), std::vector<uint8_t>(secret.begin(), secret.end()));
}

// Member names that only look odd ("./x.smc", "a//x.smc") are names inside the archive like any
// other: each is read by exactly that name, named on the command line too.
TEST(CliIntake, OddMemberNamesAreReadByTheirNames) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    const std::vector<uint8_t> dot = patternBytes(4096, 61), doubled = patternBytes(4096, 62);
    test::writeZip(dir.file("odd.zip"), {{"./x.smc", dot}, {"a//x.smc", doubled}});
    CliRun whole = runCli(dir.path(), {"build", "--no-remember", "-o", "whole.gba", "odd.zip"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.out.find(": 2 games"), std::string::npos) << whole.out;
    CliRun named =
        runCli(dir.path(), {"build", "--no-remember", "-o", "named.gba", memberPath("odd.zip", "./x.smc"),
                            memberPath("odd.zip", "a//x.smc")});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(readFileBytes(dir.file("whole.gba")), readFileBytes(dir.file("named.gba")));
    CliRun shown = runCli(dir.path(), {"show", memberPath("odd.zip", "a//x.smc")});
    ASSERT_EQ(shown.status, 0) << shown.err;
    char crc[32];
    std::snprintf(crc, sizeof crc, "CRC: 0x%08X\n", referenceCrc(doubled.data() + 512, doubled.size() - 512));
    EXPECT_NE(shown.out.find(crc), std::string::npos) << shown.out;
}

// The sizes in an archive's directory give the running estimate before anything is unpacked:
// a member that unpacks past the limit stops the build at once. (Its CRC-32 in the archive is
// wrong here, so unpacking it would end with another message.)
TEST(CliIntake, AMemberPastTheSizeLimitStopsTheBuildBeforeItIsUnpacked) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    test::writeZip(dir.file("bomb.zip"),
                   {{"a.smc", patternBytes(4096, 1)}, {"bomb.smc", std::vector<uint8_t>(33u << 20, 0)}});
    std::vector<uint8_t> zip = readFileBytes(dir.file("bomb.zip"));
    // The member's CRC-32 stands in its local header (at 14) and in its directory entry (at 16).
    for (const auto& [signature, crcAt] :
         {std::pair<std::string, size_t>{"PK\x03\x04", 14}, {"PK\x01\x02", 16}}) {
        auto at = zip.begin();
        for (int k = 0; k < 2; ++k)
            at = std::search(at + (k ? 1 : 0), zip.end(), signature.begin(), signature.end());
        ASSERT_NE(at, zip.end());
        at[static_cast<ptrdiff_t>(crcAt)] ^= 0x55;
    }
    writeFile(dir.file("bomb.zip"), zip);
    CliRun r = runCli(dir.path(), {"build", "--no-remember", "bomb.zip"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: 32MB size limit exceeded at " + memberPath("bomb.zip", "bomb.smc") +
                         " (the games before it take " +
                         std::to_string((builtinEstimate(builtinPieces()) + romSizeFor(4096) + 68) / 1024) +
                         "k of 32768k).\n");
    EXPECT_FALSE(dir.has("Faldrane.GBA"));
}

TEST(CliIntake, AZipArchiveThatCannotBeReadStopsTheBuildBeforeAnythingIsWritten) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("game.smc"), patternBytes(1024, 4));
    test::writeZip(dir.file("locked.zip"), {{"secret.smc", patternBytes(2048, 5), Z_DEFLATED, "pw"}});
    writeFile(dir.file("damaged.zip"), std::string_view("PK\x03\x04 and nothing more"));
    test::writeZip(dir.file("texts.zip"), {{"readme.txt", {'h', 'i'}}});
    test::writeZip(dir.file("empty.zip"), {});
    test::writeZip(dir.file("twice.zip"), {{"Game.smc", std::vector<uint8_t>(4096, 'A')},
                                           {"Game.smc", std::vector<uint8_t>(4096, 'B')}});
    struct Case {
        const char* archive;
        std::string message;
    };
    const Case cases[] = {
        {"locked.zip", "locked.zip: an encrypted zip archive (secret.smc), which Faldrane cannot read"},
        {"damaged.zip", "damaged.zip: not a zip archive, or a damaged one"},
        {"texts.zip", "texts.zip: a zip archive without SNES ROMs"},
        {"empty.zip", "empty.zip: a zip archive without SNES ROMs"},
        {"twice.zip",
         "twice.zip: a zip archive with two members named \"Game.smc\", which Faldrane cannot tell "
         "apart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        CliRun r = runCli(dir.path(), {"build", "--no-remember", "game.smc", c.archive});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "faldrane-cli: " + c.message + "\n");
        EXPECT_FALSE(dir.has("Faldrane.GBA"));
        EXPECT_FALSE(dir.has("faldrane.dat"));
    }
    // A member whose data are damaged is named with the archive's reason.
    std::vector<uint8_t> bytes = patternBytes(20000, 6);
    test::writeZip(dir.file("bad.zip"), {{"game.smc", bytes, 0}});
    std::vector<uint8_t> zip = readFileBytes(dir.file("bad.zip"));
    zip[30 + 8 + 100] ^= 0x55; // inside the member's data
    writeFile(dir.file("bad.zip"), zip);
    CliRun r = runCli(dir.path(), {"build", "--no-remember", "bad.zip"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: can't read ROM " + memberPath("bad.zip", "game.smc") +
                         ": bad.zip: game.smc: damaged, cannot be unpacked\n");
    EXPECT_FALSE(dir.has("Faldrane.GBA"));
}
#endif

// A folder's archives of kinds not read and a split ROM's parts are left out with a warning each;
// a list of nothing but parts adds nothing and says so.
TEST(CliIntake, ArchivesPassedOverAndSplitPartsAreNamed) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    fs::create_directories(dir.path() / "col");
    writeFile(dir.file("col/game.smc"), patternBytes(1024, 1));
    writeFile(dir.file("col/pack.7z"), std::string_view("7z"));
    writeFile(dir.file("col/big.1"), patternBytes(1024, 2));
    writeFile(dir.file("col/big.2"), patternBytes(1024, 3));
    CliRun r = runCli(dir.path(), {"build", "--no-remember", "-o", "out.GBA", "col"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": 1 game,"), std::string::npos) << r.out;
    auto inCol = [](const char* name) { return (fs::path("col") / name).string(); };
    EXPECT_EQ(r.err, "faldrane-cli: warning: " + inCol("pack.7z") + ": left out (7-Zip archive)\n" +
                         "faldrane-cli: warning: " + inCol("big.1") + ": left out (part of a split ROM)\n" +
                         "faldrane-cli: warning: " + inCol("big.2") + ": left out (part of a split ROM)\n");

    CliRun parts =
        runCli(dir.path(), {"build", "--no-remember", "-o", "parts.GBA", "col/big.1", "col/big.2"});
    EXPECT_EQ(parts.status, 1);
    EXPECT_EQ(parts.err, "faldrane-cli: warning: col/big.1: left out (part of a split ROM)\n"
                         "faldrane-cli: warning: col/big.2: left out (part of a split ROM)\n"
                         "faldrane-cli: no ROM file is left to add\n");
    EXPECT_FALSE(dir.has("parts.GBA"));
}

TEST(CliIntake, ShowRefusesAFileThatIsNotARom) {
    TempFolder dir;
    writeFile(dir.file("cover.png"), std::string_view("\x89PNG"));
    writeFile(dir.file("game.smc"), patternBytes(1024, 5));
    CliRun r = runCli(dir.path(), {"show", "game.smc", "cover.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: cover.png: not a SNES ROM (picture)\n");
    EXPECT_EQ(r.out, "");
}

TEST(CliIntake, CleanTitlesTitleNewGamesWithoutTags) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("Big_Quest_(U)_[!].smc"), patternBytes(1024, 6));
    CliRun plain = runCli(dir.path(), {"show", "Big_Quest_(U)_[!].smc"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("title: Big Quest (U) [!]\n"), std::string::npos) << plain.out;
    CliRun clean = runCli(dir.path(), {"show", "--clean-titles", "Big_Quest_(U)_[!].smc"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_NE(clean.out.find("title: Big Quest\n"), std::string::npos) << clean.out;

    CliRun built =
        runCli(dir.path(), {"build", "--no-remember", "--clean-titles", "Big_Quest_(U)_[!].smc"});
    ASSERT_EQ(built.status, 0) << built.err;
    std::vector<uint8_t> rom = patternBytes(1024, 6);
    std::vector<uint8_t> data(rom.begin() + 512, rom.end()); // 1,024 bytes: a copier header ahead
    EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(referenceCrc(data), "Big Quest"));
    // Stored titles stay: the plain rule now finds the game and its clean title.
    CliRun again = runCli(dir.path(), {"show", "Big_Quest_(U)_[!].smc"});
    EXPECT_NE(again.out.find("title: Big Quest\n"), std::string::npos) << again.out;
    // "cleantitles" in faldrane.ini chooses the rule as well.
    writeFile(dir.file("Sky Tale (E).smc"), patternBytes(1024, 7));
    writeFile(dir.file("faldrane.ini"), std::string_view("[config]\ncleantitles=1\n"));
    CliRun keyed = runCli(dir.path(), {"show", "Sky Tale (E).smc"});
    EXPECT_NE(keyed.out.find("title: Sky Tale\n"), std::string::npos) << keyed.out;
}

} // namespace
} // namespace faldrane::cli::testing
