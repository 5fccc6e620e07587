// faldrane-cli build and show with folders among the ROMs named.
#include "cli_fixture.h"

#include <gtest/gtest.h>

namespace faldrane::cli::testing {
namespace {

TEST(CliIntake, AFolderGivesItsRomsInNameOrderAsIfEachWereNamed) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    fs::create_directories(dir.path() / "col" / "Sub");
    writeFile(dir.file("col/zeta.smc"), romBytes(1024, 1));
    writeFile(dir.file("col/Sub/alpha.sfc"), romBytes(2048, 2));
    writeFile(dir.file("col/Beta.SMC"), romBytes(4096, 3));
    writeFile(dir.file("col/readme.txt"), std::string_view("skipped without a word"));
    writeFile(dir.file("col/blank.smc"), std::string_view());
    writeFile(dir.file("first.smc"), romBytes(512 + 1024, 4));

    RunResult folder = runCli(dir.path(), {"build", "--no-remember", "-o", "folder.GBA", "first.smc", "col"});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.err, "");
    EXPECT_NE(folder.out.find(": 4 games"), std::string::npos) << folder.out;
    RunResult named = runCli(dir.path(), {"build", "--no-remember", "-o", "named.GBA", "first.smc",
                                          "col/Beta.SMC", "col/Sub/alpha.sfc", "col/zeta.smc"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(readFileBytes(dir.file("folder.GBA")), readFileBytes(dir.file("named.GBA")));

    // show takes folders the same way.
    RunResult shown = runCli(dir.path(), {"show", "col"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    size_t beta = shown.out.find("Beta.SMC\n"), alpha = shown.out.find("alpha.sfc\n"),
           zeta = shown.out.find("zeta.smc\n");
    ASSERT_NE(zeta, std::string::npos) << shown.out;
    EXPECT_LT(beta, alpha);
    EXPECT_LT(alpha, zeta);
    EXPECT_EQ(shown.out.find("readme"), std::string::npos);
}

TEST(CliIntake, ShowRefusesAFileThatIsNotARom) {
    TempFolder dir;
    writeFile(dir.file("cover.png"), std::string_view("\x89PNG"));
    writeFile(dir.file("game.smc"), romBytes(1024, 5));
    RunResult r = runCli(dir.path(), {"show", "game.smc", "cover.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: cover.png: not a SNES ROM (picture)\n");
    EXPECT_EQ(r.out, "");
}

TEST(CliIntake, CleanTitlesTitleNewGamesWithoutTags) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("Big_Quest_(U)_[!].smc"), romBytes(1024, 6));
    RunResult plain = runCli(dir.path(), {"show", "Big_Quest_(U)_[!].smc"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("title: Big Quest (U) [!]\n"), std::string::npos) << plain.out;
    RunResult clean = runCli(dir.path(), {"show", "--clean-titles", "Big_Quest_(U)_[!].smc"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_NE(clean.out.find("title: Big Quest\n"), std::string::npos) << clean.out;

    RunResult built = runCli(dir.path(), {"build", "--no-remember", "--clean-titles", "Big_Quest_(U)_[!].smc"});
    ASSERT_EQ(built.status, 0) << built.err;
    std::vector<uint8_t> rom = romBytes(1024, 6);
    std::vector<uint8_t> data(rom.begin() + 512, rom.end()); // 1,024 bytes: a copier header ahead
    EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(referenceCrc(data), "Big Quest"));
    // Stored titles stay: the plain rule now finds the game and its clean title.
    RunResult again = runCli(dir.path(), {"show", "Big_Quest_(U)_[!].smc"});
    EXPECT_NE(again.out.find("title: Big Quest\n"), std::string::npos) << again.out;
    // "cleantitles" in faldrane.ini chooses the rule as well.
    writeFile(dir.file("Sky Tale (E).smc"), romBytes(1024, 7));
    writeFile(dir.file("faldrane.ini"), std::string_view("[config]\ncleantitles=1\n"));
    RunResult keyed = runCli(dir.path(), {"show", "Sky Tale (E).smc"});
    EXPECT_NE(keyed.out.find("title: Sky Tale\n"), std::string::npos) << keyed.out;
}

} // namespace
} // namespace faldrane::cli::testing
