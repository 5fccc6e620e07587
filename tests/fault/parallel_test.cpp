// Several faldrane-cli runs at the same moment on one start folder, and a database the program
// cannot read: what one run stores is never lost to another, a remembered list is one run's
// whole, and a file that could not be read is never replaced.
#include "support/run_cli.h"
#include "support/test_files.h"

#include "store/config_file.h"
#include "store/private_profile.h"
#include "store/settings_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include <sys/stat.h>

namespace faldrane::fault {
namespace {

namespace fs = std::filesystem;
using namespace faldrane::test;

// All twenty processes are started before the first is waited for, so their updates of the one
// database can overlap. A run that wrote back a copy read before another run's write would drop
// that run's record, and its title would be missing at the end.
TEST(ParallelRuns, TwentySetsAtOnceKeepTwentyRecords) {
    TempFolder dir;
    std::vector<std::string> roms;
    for (uint32_t i = 0; i < 20; ++i) {
        roms.push_back((dir / ("game" + std::to_string(i) + ".smc")).string());
        // The seed differs per file because the database keeps its records by CRC: ROMs with equal
        // bytes would share one record and leave fewer than twenty titles.
        writeFile(roms.back(), patternBytes(64 * 1024, 100 + i));
    }
    std::vector<pid_t> runs;
    for (uint32_t i = 0; i < 20; ++i)
        runs.push_back(startCli(dir.path(), {"set", roms[i], "--title", "Game " + std::to_string(i)}));
    // A failed run is only noted here, so the loop still waits for the others and the database is
    // loaded after the last one has ended.
    for (pid_t pid : runs) {
        CliRun r = waitCli(pid);
        EXPECT_TRUE(r.exitedWith(0)) << "exit " << r.status << " signal " << r.signal;
    }

    SettingsDatabase saved;
    ASSERT_TRUE(saved.Load((dir / "faldrane.dat").string()));
    std::set<std::string> titles;
    for (const auto& [crc, block] : saved.blocks())
        titles.insert(std::string(block.titleText()));
    std::set<std::string> expected;
    for (uint32_t i = 0; i < 20; ++i)
        expected.insert("Game " + std::to_string(i));
    EXPECT_EQ(titles, expected);
}

// A file that cannot be read gives an empty text, so the checks that use it fail with a message
// instead of dereferencing an empty optional.
std::string iniText(const std::string& path) {
    std::optional<std::vector<uint8_t>> bytes = readRegularFile(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(ParallelRuns, TwoBuildsAtOnceRememberOneOfTheirListsWhole) {
    TempFolder dir;
    // Returns the paths in the order they are passed to the build, which is also the order the
    // remembered list must have.
    auto roms = [&](const std::string& prefix, uint32_t count, uint32_t seed) {
        std::vector<std::string> paths;
        for (uint32_t i = 0; i < count; ++i) {
            paths.push_back((dir / (prefix + std::to_string(i) + ".smc")).string());
            writeFile(paths.back(), patternBytes(16 * 1024, seed + i));
        }
        return paths;
    };
    // The list goes into "faldrane.ini" in one rewrite; one written in steps (the count, then row
    // by row) mixes the two lists within a few rounds. Lists of different lengths, each shorter
    // than the list the file starts with.
    const std::vector<std::string> listA = roms("a", 3, 300), listB = roms("b", 5, 400);
    // Eight old rows make leftovers visible: a count of 5 over list A's three rows, for example,
    // would match neither list.
    std::string earlier = "[config]\nsavelist=1\n[romlist]\ncount=8\n";
    for (int i = 0; i < 8; ++i)
        earlier += std::to_string(i) + "=" + (dir / ("old" + std::to_string(i) + ".smc")).string() + "\n";
    const std::string ini = (dir / "faldrane.ini").string();

    int endedWithA = 0, endedWithB = 0;
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts from the old list again; otherwise a round in which no build stored
        // its list would pass on the result of the round before.
        writeFile(ini, earlier);
        // Separate output names keep the two builds from competing for one image.
        std::vector<std::string> argsA = {"build", "--remember", "-o", "a.GBA"},
                                 argsB = {"build", "--remember", "-o", "b.GBA"};
        argsA.insert(argsA.end(), listA.begin(), listA.end());
        argsB.insert(argsB.end(), listB.begin(), listB.end());
        // Started in either order, so that either may be the last to write.
        pid_t first = startCli(dir.path(), round % 2 ? argsA : argsB);
        pid_t second = startCli(dir.path(), round % 2 ? argsB : argsA);
        for (pid_t pid : {first, second}) {
            CliRun r = waitCli(pid);
            ASSERT_TRUE(r.exitedWith(0))
                << "round " << round << ": exit " << r.status << " signal " << r.signal;
        }
        const std::vector<std::string> remembered = readRememberedList(ini);
        if (remembered == listA) {
            ++endedWithA;
        } else if (remembered == listB) {
            ++endedWithB;
        } else {
            ADD_FAILURE() << "round " << round << ": the remembered list is neither build's:\n"
                          << iniText(ini);
            break;
        }
        // Rewriting the list must keep the other section; the empty default makes a lost key fail
        // too.
        EXPECT_EQ(profileLookup(iniText(ini), "config", "savelist", ""), "1") << "round " << round;
    }
    // The split is printed but not checked, since scheduling decides which build writes last.
    std::printf("two parallel builds, %d rounds: list A remembered %d times, list B %d times\n", kRounds,
                endedWithA, endedWithB);
}

TEST(UnreadableDatabase, CommandsThatWriteStopBeforeWritingAnything) {
    TempFolder dir;
    const std::string rom = (dir / "game.smc").string();
    writeFile(rom, patternBytes(64 * 1024, 7));
    // The merge gets a source that exists, so the error it reports must come from faldrane.dat.
    writeFile(dir / "other.dat", "00000044|Other|0|0|0|0|0|0\n");
    ASSERT_EQ(::mkfifo((dir / "faldrane.dat").c_str(), 0600), 0);
    // Taken after the FIFO and both input files exist, so any later difference is a command's
    // doing.
    const std::vector<std::string> before = listing(dir.path());

    const std::string fifo = "is a FIFO, not a regular file";
    const std::string database = (dir / "faldrane.dat").string();
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"set", rom, "--title", "New"}, "faldrane-cli: can't read faldrane.dat: " + fifo + "\n"},
        {{"build", rom}, "faldrane-cli: can't read faldrane.dat: " + fifo + "\n"},
        {{"build", "--remember", "-o", "out.GBA", rom},
         "faldrane-cli: can't read faldrane.dat: " + fifo + "\n"},
        {{"db", "remove", rom}, "faldrane-cli: can't read the database " + database + ": " + fifo + "\n"},
        {{"db", "merge", "other.dat"},
         "faldrane-cli: can't read the database " + database + ": " + fifo + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // Opening a FIFO that has no writer can block for good; the time limit turns such a hang
        // into a failure.
        CliRun r = runCli(dir.path(), c.args, {.timeoutSeconds = 10});
        EXPECT_TRUE(r.exitedWith(1)) << "exit " << r.status << " signal " << r.signal;
        EXPECT_EQ(r.err, c.error);
        // The listing compares names only, so a regular file put in the FIFO's place would go
        // unnoticed there. lstat looks at the entry itself without opening it.
        struct stat info;
        ASSERT_EQ(::lstat((dir / "faldrane.dat").c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "faldrane.dat was replaced";
        // An image, a settings file or a leftover temporary file would each add a name.
        EXPECT_EQ(listing(dir.path()), before);
    }
}

} // namespace
} // namespace faldrane::fault
