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

} // namespace
} // namespace faldrane::cli::testing
