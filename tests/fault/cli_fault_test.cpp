// The real faldrane-cli under faults: a full output folder, killed saves and builds, override
// and configuration files that are folders or devices, and garbage databases and configuration
// files. Nothing may crash, and no file a user cares about may be lost or left half written.
#include "support/run_cli.h"
#include "support/test_files.h"

#include "store/settings_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <csignal>
#include <random>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faldrane::fault {
namespace {

namespace fs = std::filesystem;
using namespace faldrane::test;

constexpr size_t kRomSize = 128 * 1024;

// A start folder with two ROM files and the image and database of a first, good build.
class BuiltFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        rom1 = (dir / "one.smc").string();
        rom2 = (dir / "two.smc").string();
        writeFile(rom1, patternBytes(kRomSize, 1));
        writeFile(rom2, patternBytes(kRomSize, 2));
        CliRun first = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
        ASSERT_TRUE(first.exitedWith(0)) << first.err;
        image = *readRegularFile(dir / "Faldrane.GBA");
        database = *readRegularFile(dir / "faldrane.dat");
        config = readRegularFile(dir / "faldrane.ini").value_or(std::vector<uint8_t>());
        names = listing(dir.path());
    }

    // The earlier image and database are whole and no other file came into being.
    void expectNothingLost(const fs::path& folder, const std::string& label) {
        EXPECT_EQ(readRegularFile(folder / "Faldrane.GBA"), image) << label << ": the earlier image changed";
        EXPECT_EQ(readRegularFile(folder / "faldrane.dat"), database) << label << ": faldrane.dat changed";
        EXPECT_EQ(listing(folder), names) << label << ": a partial or temporary file was left";
    }

    TempFolder dir;
    std::string rom1, rom2;
    std::vector<uint8_t> image, database, config;
    std::vector<std::string> names;
};

TEST_F(BuiltFolder, OutputThatCannotGrowFailsAndKeepsTheEarlierFiles) {
    struct Case {
        const char* label;
        uint64_t limit;
    };
    const Case cases[] = {
        {"4 KiB", 4096},
        {"half the image", image.size() / 2},
        {"one byte short", image.size() - 1},
    };
    for (const Case& c : cases) {
        CliRun run =
            runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2}, {.fileSizeLimit = c.limit});
        EXPECT_TRUE(run.exitedWith(1)) << c.label << ": exit " << run.status << " signal " << run.signal;
        EXPECT_EQ(run.err, "faldrane-cli: can't write to Faldrane.GBA: File too large\n") << c.label;
        expectNothingLost(dir.path(), c.label);
    }
}

TEST_F(BuiltFolder, OutputFolderOnAFullFileSystemFailsAndKeepsTheEarlierFiles) {
    // A small tmpfs with room for the earlier files and half a second image.
    TempFolder mountPoint;
    uint64_t room = image.size() + database.size() + config.size() + image.size() / 2;
    std::string size = "size=" + std::to_string((room + 4095) / 4096 * 4096);
    if (::mount("faldrane-fault", mountPoint.path().c_str(), "tmpfs", 0, size.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                     << "); the file size limit case covers it";
    struct Unmount {
        const fs::path& at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    for (const std::string& name : names)
        if (name == "Faldrane.GBA" || name.rfind("faldrane.", 0) == 0)
            fs::copy_file(dir / name, mountPoint / name);
    image = *readRegularFile(mountPoint / "Faldrane.GBA");
    names = listing(mountPoint.path());

    CliRun run = runCli(mountPoint.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
    EXPECT_TRUE(run.exitedWith(1)) << "exit " << run.status << " signal " << run.signal;
    EXPECT_EQ(run.err, "faldrane-cli: can't write to Faldrane.GBA: No space left on device\n");
    expectNothingLost(mountPoint.path(), "full tmpfs");
}

// The settings lines of a database that takes a while to save.
std::string largeDatabase(int lines) {
    std::string text;
    char line[128];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "%08X|Game number %d|%X|0|%X|0|64|%X%s\n",
                      0x10000u + static_cast<unsigned>(i) * 7919u, i, i % 8, i * 3,
                      i % 5 == 0 ? 0xFFFFFFF8u : 0u, i % 7 == 0 ? "|1A2B=00FF,1C00=EA" : "");
        text += line;
    }
    return text;
}

TEST_F(BuiltFolder, DatabaseThatCannotGrowIsReportedWithTheReasonAndKept) {
    // A database far larger than the image: a file size limit between the two lets the image
    // through and stops the database's save.
    const std::string large = largeDatabase(40000);
    writeFile(dir / "faldrane.dat", large);
    ASSERT_GT(large.size(), 2 * image.size());
    const std::string message =
        "faldrane-cli: can't write to " + (dir / "faldrane.dat").string() + ": File too large\n";
    const std::vector<std::vector<std::string>> commands = {
        {"set", rom1, "--title", "Renamed"},
        {"build", "-o", "Faldrane.GBA", rom2, rom1},
        {"db", "remove", "10000"}, // the first line's CRC
    };
    for (const std::vector<std::string>& args : commands) {
        CliRun run = runCli(dir.path(), args, {.fileSizeLimit = large.size() / 2});
        EXPECT_TRUE(run.exitedWith(1)) << args[0] << ": exit " << run.status << " signal " << run.signal;
        EXPECT_EQ(run.err, message) << args[0];
        EXPECT_EQ(readRegularFile(dir / "faldrane.dat"), std::vector<uint8_t>(large.begin(), large.end()))
            << args[0];
    }
}

TEST_F(BuiltFolder, DatabaseSaveKilledAtRandomMomentsLeavesTheOldOrTheNewFile) {
    writeFile(dir / "faldrane.dat", largeDatabase(20000));
    // The two contents a save may leave: the game titled "Title A" and titled "Title B".
    CliRun setB = runCli(dir.path(), {"set", rom1, "--title", "Title B"});
    ASSERT_TRUE(setB.exitedWith(0)) << setB.err;
    const std::vector<uint8_t> withB = *readRegularFile(dir / "faldrane.dat");
    auto started = std::chrono::steady_clock::now();
    CliRun setA = runCli(dir.path(), {"set", rom1, "--title", "Title A"});
    auto duration = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(setA.exitedWith(0)) << setA.err;
    const std::vector<uint8_t> withA = *readRegularFile(dir / "faldrane.dat");
    ASSERT_NE(withA, withB);

    std::mt19937 gen(20261222);
    const auto window = std::chrono::duration_cast<std::chrono::microseconds>(duration * 1.2).count();
    int kills = 0, killedBeforeExit = 0, oldKept = 0, newWritten = 0, lost = 0, leftovers = 0;
    bool haveA = true;
    for (int i = 0; i < 240; ++i) {
        pid_t pid = startCli(dir.path(), {"set", rom1, "--title", haveA ? "Title B" : "Title A"});
        std::this_thread::sleep_for(std::chrono::microseconds(gen() % (window + 1)));
        ::kill(pid, SIGKILL);
        ++kills;
        CliRun r = waitCli(pid);
        if (r.signal == SIGKILL) ++killedBeforeExit;
        std::optional<std::vector<uint8_t>> now = readRegularFile(dir / "faldrane.dat");
        const std::vector<uint8_t>& before = haveA ? withA : withB;
        const std::vector<uint8_t>& after = haveA ? withB : withA;
        if (now == before) {
            ++oldKept;
        } else if (now == after) {
            ++newWritten;
            haveA = !haveA;
        } else {
            ++lost;
            ADD_FAILURE() << "kill " << i << ": faldrane.dat is neither the old nor the new content ("
                          << (now ? std::to_string(now->size()) + " bytes" : "missing") << ")";
            break;
        }
        // A killed save cannot remove its temporary file; the next save does, once the killed
        // process is gone, and it is never taken for the database.
        for (const std::string& name : listing(dir.path()))
            if (name.rfind(".fd", 0) == 0) ++leftovers;
    }
    // Both outcomes must have happened, or the kills did not land inside the save.
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newWritten, 0);
    EXPECT_EQ(lost, 0);
    SettingsDatabase loaded;
    ASSERT_TRUE(loaded.Load((dir / "faldrane.dat").string()));
    EXPECT_EQ(loaded.size(), 20001u); // the 20,000 lines and the ROM that was set
    CliRun last = runCli(dir.path(), {"set", rom1, "--title", "Title C"});
    EXPECT_TRUE(last.exitedWith(0)) << last.err;
    EXPECT_EQ(listing(dir.path()), names) << "a killed save's temporary file outlived the next save";
    std::printf("database save killed %d times (%d before it ended): old content %d, new content %d, "
                "lost %d, temporary files left %d\n",
                kills, killedBeforeExit, oldKept, newWritten, lost, leftovers);
    RecordProperty("kills", kills);
    RecordProperty("lost", lost);
}

TEST_F(BuiltFolder, BuildKilledAtRandomMomentsLeavesTheOldOrTheNewImage) {
    // Two lists that give two different images; each build that completes flips between them.
    CliRun other = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom2, rom1});
    ASSERT_TRUE(other.exitedWith(0)) << other.err;
    const std::vector<uint8_t> imageB = *readRegularFile(dir / "Faldrane.GBA");
    auto started = std::chrono::steady_clock::now();
    CliRun back = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
    const auto window = std::chrono::duration_cast<std::chrono::microseconds>(
                            (std::chrono::steady_clock::now() - started) * 1.2)
                            .count();
    ASSERT_TRUE(back.exitedWith(0)) << back.err;
    const std::vector<uint8_t> imageA = *readRegularFile(dir / "Faldrane.GBA");
    ASSERT_NE(imageA, imageB);

    std::mt19937 gen(7);
    int oldKept = 0, newWritten = 0, lost = 0;
    bool haveA = true;
    for (int i = 0; i < 60; ++i) {
        std::vector<std::string> args = {"build", "-o", "Faldrane.GBA"};
        if (haveA)
            args.insert(args.end(), {rom2, rom1});
        else
            args.insert(args.end(), {rom1, rom2});
        pid_t pid = startCli(dir.path(), args);
        std::this_thread::sleep_for(std::chrono::microseconds(gen() % (window + 1)));
        ::kill(pid, SIGKILL);
        waitCli(pid);
        std::optional<std::vector<uint8_t>> now = readRegularFile(dir / "Faldrane.GBA");
        if (now == (haveA ? imageA : imageB)) {
            ++oldKept;
        } else if (now == (haveA ? imageB : imageA)) {
            ++newWritten;
            haveA = !haveA;
        } else {
            ++lost;
            ADD_FAILURE() << "kill " << i << ": the image is neither the old nor the new one";
            break;
        }
        SettingsDatabase loaded;
        ASSERT_TRUE(loaded.Load((dir / "faldrane.dat").string()));
        EXPECT_EQ(loaded.size(), 2u) << "kill " << i;
    }
    EXPECT_EQ(lost, 0);
    // Both outcomes must have happened, or the kills did not land inside the build.
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newWritten, 0);
    std::printf("build killed 60 times: old image %d, new image %d, lost %d\n", oldKept, newWritten, lost);
    // Each build removes what killed builds left behind.
    CliRun last = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
    EXPECT_TRUE(last.exitedWith(0)) << last.err;
    EXPECT_EQ(listing(dir.path()), names);
}

TEST_F(BuiltFolder, OverridesThatAreNoRegularFilesLeaveTheBuiltInPieces) {
    struct Case {
        const char* name;
        enum { Folder, Fifo, DanglingLink } kind;
    };
    const Case cases[] = {{"background.bin", Case::Folder},
                          {"font.pal", Case::Fifo},
                          {"faldrane_debug.bin", Case::Folder},
                          {"font.bin", Case::DanglingLink}};
    for (const Case& c : cases) {
        fs::path override = dir / c.name;
        if (c.kind == Case::Folder) {
            fs::create_directory(override);
            writeFile(override / "inside.bin", "not a piece");
        } else if (c.kind == Case::Fifo) {
            ASSERT_EQ(::mkfifo(override.c_str(), 0600), 0);
        } else {
            fs::create_symlink(dir / "nowhere", override);
        }
        CliRun run = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
        EXPECT_TRUE(run.exitedWith(0)) << c.name << ": " << run.err;
        EXPECT_EQ(readRegularFile(dir / "Faldrane.GBA"), image) << c.name << ": the image differs";
        fs::remove_all(override);
    }
}

TEST_F(BuiltFolder, UnwritableConfigurationFileDoesNotStopTheBuild) {
    struct Case {
        const char* label;
        void (*make)(const fs::path& ini);
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& ini) { fs::create_directory(ini); }},
        {"a link to a folder",
         [](const fs::path& ini) {
             fs::create_directory(ini.parent_path() / "elsewhere");
             fs::create_symlink(ini.parent_path() / "elsewhere", ini);
         }},
        {"a link to /dev/null", [](const fs::path& ini) { fs::create_symlink("/dev/null", ini); }},
        // Written in place, a FIFO would hold the build until something reads it.
        {"a FIFO", [](const fs::path& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "faldrane.ini");
        fs::remove_all(dir / "elsewhere");
        c.make(dir / "faldrane.ini");
        fs::remove(dir / "Faldrane.GBA");
        CliRun run = runCli(dir.path(), {"build", "--remember", "-o", "Faldrane.GBA", rom1, rom2},
                            {.timeoutSeconds = 20});
        EXPECT_TRUE(run.exitedWith(0)) << c.label << ": " << run.err;
        EXPECT_EQ(readRegularFile(dir / "Faldrane.GBA"), image) << c.label;
        EXPECT_EQ(readRegularFile(dir / "faldrane.dat"), database) << c.label;
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(dir / "faldrane.ini")))
            << c.label << ": replaced";
        for (const std::string& name : listing(dir.path()))
            EXPECT_EQ(name.rfind(".fd", 0), std::string::npos) << c.label << ": left " << name;
    }
}

TEST_F(BuiltFolder, GarbageDatabaseLinesAreSkippedAndGoodOnesKept) {
    // Each content holds one good record between the garbage; it must survive a build.
    const std::string good = "00C0FFEE|Kept Game|5|0|7E0100|0|64|FFFFFFF8|10=AA\n";
    std::string random;
    for (uint8_t b : patternBytes(65536, 9))
        random += static_cast<char>(b);
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"random bytes", random + "\n" + good + random},
        {"NUL bytes", std::string(1000, '\0') + "\n" + good + std::string("12\0|x\0|1\n", 9)},
        {"a line of 100,000 characters", std::string(100000, 'A') + "\n" + good},
        {"a patch text of 40,000 characters",
         "00BADBAD|Long|0|0|0|0|0|0|" + std::string(40000, '1') + "=AA\n" + good},
        {"invalid numbers", "ZZZZ|t|1\n-1|minus|-5|x\n12345678|t|GG|HH|II|JJ|KK|LL\n" + good +
                                "FFFFFFFFFFFFFFFFFFFF|overflow|FFFFFFFFFFFF|1|2|3|4|5\n"},
        {"no line ends", good.substr(0, good.size() - 1)},
        {"CR only", "\r\r\r" + good + "\r"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "faldrane.dat", c.text);
        CliRun show = runCli(dir.path(), {"show", rom1});
        EXPECT_TRUE(show.exitedWith(0)) << c.label << ": " << show.err;
        CliRun build = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
        EXPECT_TRUE(build.exitedWith(0)) << c.label << ": " << build.err;
        SettingsDatabase loaded;
        ASSERT_TRUE(loaded.Load((dir / "faldrane.dat").string())) << c.label;
        const GameSettings* kept = loaded.Find(0x00C0FFEE);
        ASSERT_NE(kept, nullptr) << c.label << ": the good record was lost";
        EXPECT_EQ(kept->titleText(), "Kept Game") << c.label;
        EXPECT_EQ(kept->scrollOffset, -8) << c.label;
        ASSERT_TRUE(kept->patchText) << c.label;
        EXPECT_EQ(std::string_view(*kept->patchText).substr(0, 6), "|10=AA") << c.label;
    }
}

TEST_F(BuiltFolder, GarbageConfigurationFilesReadAsDefaults) {
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"random bytes",
         [] {
             std::string s;
             for (uint8_t b : patternBytes(65536, 10))
                 s += static_cast<char>(b);
             return s;
         }()},
        {"huge count", "[romlist]\ncount=99999999999999\n0=/nowhere/a.smc\n"},
        {"negative count", "[romlist]\ncount=-3\n"},
        {"invalid numbers", "[config]\nsavelist=abc\n[romlist]\ncount=1x\n"},
        {"a romdir of 100,000 characters", "[config]\nromdir=" + std::string(100000, 'd') + "\n"},
        {"NUL bytes", std::string("[config]\0\nsavelist=1\0\n[romlist\0]\ncount=\0", 40)},
        {"an open section", "[config\nsavelist=0\n[\n=\n==\n"},
        {"a path of 20,000 characters", "[romlist]\ncount=1\n0=" + std::string(20000, '/') + "\n"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "faldrane.ini", c.text);
        writeFile(dir / "faldrane.dat", database); // the title set below would change the image
        CliRun build = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
        EXPECT_TRUE(build.exitedWith(0)) << c.label << ": " << build.err;
        EXPECT_EQ(readRegularFile(dir / "Faldrane.GBA"), image) << c.label;
        CliRun set = runCli(dir.path(), {"set", rom1, "--title", "Still Fine"});
        EXPECT_TRUE(set.exitedWith(0)) << c.label << ": " << set.err;
    }
}

} // namespace
} // namespace faldrane::fault
