// faldrane-cli build: the image, "faldrane.dat" and "faldrane.ini" it writes, byte for byte,
// and its failures.
#include "cli_fixture.h"

#include "assets/builtin_pieces.h"
#include "core/image_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace faldrane::cli::testing {
namespace {

// Three ROMs covering the probe and the copier header: a LoROM game with PAL and SRAM, a HiROM
// game behind a 512-byte copier header, and a short file whose data needs 2 fill bytes.
struct ThreeRoms {
    std::vector<uint8_t> space, hi, odd;
    ThreeRoms() {
        space = patternBytes(65536, 1);
        putSnesHeader(space, 0x7FD0, 0x20, 3, 2);
        space[0xFFD0 + 5] = 0; // the HiROM candidate fails
        hi = patternBytes(512 + 65536, 2);
        putSnesHeader(hi, 512 + 0xFFD0, 0x31, 0, 1);
        hi[512 + 0x7FD0 + 5] = 0; // the LoROM candidate fails
        odd = patternBytes(750, 3);
    }
    void write(const TempFolder& folder) const {
        writeFile(folder.file("Space_Race_Two.smc"), space);
        writeFile(folder.file("hi_game.smc"), hi);
        writeFile(folder.file("odd.smc"), odd);
    }
    std::vector<uint8_t> hiData() const { return {hi.begin() + 512, hi.end()}; }
    std::vector<uint8_t> oddData() const { return {odd.begin() + 512, odd.end()}; }
    std::vector<ExpectedGame> games() const {
        return {{"SPACE RACE TWO", referenceCrc(space), 6, 0, 0, 0, 0, 0, space},
                {"HI GAME", referenceCrc(hiData()), 1, 0, 0, 0, 0, 0, hiData()},
                {"ODD", referenceCrc(oddData()), 0, 0, 0, 0, 0, 0, oddData()}};
    }
    // Sorted by title, case folded.
    std::string database() const {
        return datLine(referenceCrc(hiData()), "hi game", 1) + datLine(referenceCrc(oddData()), "odd") +
               datLine(referenceCrc(space), "Space Race Two", 6);
    }
};

TEST(CliBuild, WritesImageDatabaseAndRememberedListByteForByte) {
    TempFolder dir;
    Pieces pieces = smallPieces();
    writePieces(dir, pieces);
    ThreeRoms roms;
    roms.write(dir);

    CliRun r = runCli(dir.path(), {"build", "Space_Race_Two.smc", "hi_game.smc", "odd.smc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, ""); // no progress bar when standard error is no terminal

    ExpectedImage expected = layOut(pieces, roms.games());
    std::vector<uint8_t> image = readFileBytes(dir.file("Faldrane.GBA"));
    EXPECT_EQ(compareImage(expected, image), "");
    EXPECT_EQ(r.out,
              dir.file("Faldrane.GBA") + ": 3 games, " + std::to_string(expected.bytes.size()) + " bytes\n");

    EXPECT_EQ(readText(dir.file("faldrane.dat")), roms.database());
    // No configuration file: "savelist" reads as 1, so the list is remembered.
    EXPECT_EQ(readText(dir.file("faldrane.ini")), "[romlist]\ncount=3\n0=" + dir.file("Space_Race_Two.smc") +
                                                      "\n1=" + dir.file("hi_game.smc") +
                                                      "\n2=" + dir.file("odd.smc") + "\n");
}

TEST(CliBuild, OutputOptionAndRomPathsInOtherFolders) {
    TempFolder dir;
    Pieces pieces = smallPieces();
    writePieces(dir, pieces);
    fs::create_directories(dir.path() / "roms" / "deep");
    fs::create_directories(dir.path() / "out");
    std::vector<uint8_t> rom = patternBytes(300, 9); // below 512 bytes: no copier header
    writeFile(dir.file("roms/deep/My_Game.sfc"), rom);

    CliRun r = runCli(dir.path(), {"build", "-o", "out/game.gba", "roms/../roms/deep/My_Game.sfc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(dir.has("Faldrane.GBA"));
    EXPECT_EQ(compareImage(layOut(pieces, {{"MY GAME", referenceCrc(rom), 0, 0, 0, 0, 0, 0, rom}}),
                           readFileBytes(dir.file("out/game.gba"))),
              "");
    // The remembered path is absolute and normalised, as the window's list keeps it.
    EXPECT_EQ(readText(dir.file("faldrane.ini")),
              "[romlist]\ncount=1\n0=" + (dir.path() / "roms" / "deep" / "My_Game.sfc").string() + "\n");
}

TEST(CliBuild, RememberFollowsSavelistUnlessAFlagOverridesIt) {
    struct Case {
        const char* name;
        const char* ini; // nullptr: no configuration file
        const char* flag;
        bool remembered;
    };
    const Case cases[] = {
        {"no file, no flag", nullptr, nullptr, true},
        {"no file, --no-remember", nullptr, "--no-remember", false},
        {"savelist 0, no flag", "[config]\nsavelist=0\n", nullptr, false},
        {"savelist 0, --remember", "[config]\nsavelist=0\n", "--remember", true},
        {"savelist 1, --no-remember", "[config]\nsavelist=1\n", "--no-remember", false},
        {"savelist 1, no flag", "[config]\nsavelist=1\n", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        writePieces(dir, smallPieces());
        writeFile(dir.file("a.smc"), patternBytes(1024, 4));
        if (c.ini) writeFile(dir.file("faldrane.ini"), c.ini);
        std::vector<std::string> args = {"build"};
        if (c.flag) args.push_back(c.flag);
        args.push_back("a.smc");
        CliRun r = runCli(dir.path(), args);
        ASSERT_EQ(r.status, 0) << r.err;

        std::string before = c.ini ? c.ini : "";
        std::string romlist = "[romlist]\ncount=1\n0=" + dir.file("a.smc") + "\n";
        if (c.remembered)
            EXPECT_EQ(readText(dir.file("faldrane.ini")), before + romlist);
        else if (c.ini)
            EXPECT_EQ(readText(dir.file("faldrane.ini")), before); // "savelist" itself never changes
        else
            EXPECT_FALSE(dir.has("faldrane.ini"));
    }
}

TEST(CliBuild, StoredSettingsWinAndReachTheImageUnchanged) {
    TempFolder dir;
    Pieces pieces = smallPieces();
    writePieces(dir, pieces);
    std::vector<uint8_t> rom = patternBytes(256, 5);
    writeFile(dir.file("whatever_name.smc"), rom);
    uint32_t crc = referenceCrc(rom);
    // Bits 5 to 15 (here bit 7) come from the database and are carried, not cleared; the
    // percent scale is converted to 8.8 fixed point on its way into the header.
    std::string stored = datLine(0x0BADF00D, "Other Game", 0, 0, 0, 0, 0, 0) +
                         datLine(crc, "Known Game", 0x00120085, 0xDEADBEEF, 0x7E0010, 0x7E0020, 50, -8);
    writeFile(dir.file("faldrane.dat"), stored);

    CliRun r = runCli(dir.path(), {"build", "--no-remember", "whatever_name.smc", "whatever_name.smc"});
    ASSERT_EQ(r.status, 0) << r.err;
    ExpectedGame game{"KNOWN GAME", crc, 0x00120085, 0xDEADBEEF, 0x7E0010, 0x7E0020, 128, -8, rom};
    EXPECT_EQ(compareImage(layOut(pieces, {game, game}), readFileBytes(dir.file("Faldrane.GBA"))), "");
    EXPECT_EQ(readText(dir.file("faldrane.dat")),
              datLine(crc, "Known Game", 0x00120085, 0xDEADBEEF, 0x7E0010, 0x7E0020, 50, -8) +
                  datLine(0x0BADF00D, "Other Game"));
}

// Games whose save RAM no longer fits the cartridge's save memory are named on standard error; the
// build succeeds.
TEST(CliBuild, GamesThatShareSaveMemoryAreNamed) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    std::vector<uint8_t> big = patternBytes(0x8000, 1), small = patternBytes(0x8000, 2);
    putSnesHeader(big, 0x7FD0, 0x20, 5, 0);   // 32 KiB
    putSnesHeader(small, 0x7FD0, 0x20, 1, 0); // 2 KiB
    writeFile(dir.file("Big_Save.smc"), big);
    writeFile(dir.file("Small_Save.smc"), small);
    CliRun r = runCli(dir.path(), {"build", "--no-remember", "Big_Save.smc", "Small_Save.smc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "faldrane-cli: warning: \"Small Save\" shares save memory with \"Big Save\": the 32 KiB "
                     "are full.\n");

    r = runCli(dir.path(), {"build", "--no-remember", "Small_Save.smc", "Small_Save.smc"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "two slices of 2 KiB fit";
}

// The settings are made in argument order as adding the files makes them: the second file with
// the same data gets the defaults the first one stored, and a stored patch text in lower case is
// applied and saved as it was.
TEST(CliBuild, SameDataTwiceAndAStoredPatchAsWhenTheFilesAreAdded) {
    TempFolder dir;
    Pieces pieces = smallPieces();
    writePieces(dir, pieces);
    std::vector<uint8_t> twin = patternBytes(302, 6);
    writeFile(dir.file("first_twin.smc"), twin);
    writeFile(dir.file("second.smc"), twin);
    std::vector<uint8_t> patched = patternBytes(512 + 32768, 7);
    writeFile(dir.file("patched.smc"), patched);
    std::vector<uint8_t> data(patched.begin() + 512, patched.end());
    std::string stored = datLine(referenceCrc(data), "Patched");
    stored.insert(stored.size() - 1, "|1a=00ff");
    writeFile(dir.file("faldrane.dat"), stored);

    CliRun r = runCli(dir.path(), {"build", "--no-remember", "first_twin.smc", "patched.smc", "second.smc"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<uint8_t> patchedData = data;
    patchedData[0x1A] = 0x00;
    patchedData[0x1B] = 0xFF;
    ExpectedGame twinGame{"FIRST TWIN", referenceCrc(twin), 0, 0, 0, 0, 0, 0, twin};
    ExpectedGame patchedGame{"PATCHED", referenceCrc(data), 0, 0, 0, 0, 0, 0, patchedData};
    EXPECT_EQ(compareImage(layOut(pieces, {twinGame, patchedGame, twinGame}),
                           readFileBytes(dir.file("Faldrane.GBA"))),
              "");
    // The build changes no stored setting: the patch text is saved as it was read.
    EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(referenceCrc(twin), "first twin") + stored);
}

TEST(CliBuild, AnUnreadableRomStopsBeforeAnythingIsWrittenOrSaved) {
    struct Case {
        std::vector<std::string> roms;
        std::string error;
    };
    const Case cases[] = {
        {{"missing.smc"}, "faldrane-cli: can't open ROM missing.smc: No such file or directory\n"},
        {{"good.smc", "missing.smc"},
         "faldrane-cli: can't open ROM missing.smc: No such file or directory\n"},
        {{"good.smc", "afolder"}, "faldrane-cli: afolder: a folder without SNES ROMs\n"},
        {{"good.smc", "readme.txt"}, "faldrane-cli: readme.txt: not a SNES ROM (text file)\n"},
        {{"empty.smc", "good.smc"}, "faldrane-cli: empty.smc: not a SNES ROM (empty file)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TempFolder dir;
        writePieces(dir, smallPieces());
        writeFile(dir.file("good.smc"), patternBytes(1024, 6));
        fs::create_directory(dir.path() / "afolder");
        writeFile(dir.file("afolder/notes.nfo"), std::string_view("a folder without ROMs"));
        writeFile(dir.file("readme.txt"), std::string_view("read me"));
        writeFile(dir.file("empty.smc"), std::string_view());
        std::vector<std::string> args = {"build"};
        args.insert(args.end(), c.roms.begin(), c.roms.end());
        CliRun r = runCli(dir.path(), args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.error);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(dir.has("Faldrane.GBA"));
        EXPECT_FALSE(dir.has("faldrane.dat"));
        EXPECT_FALSE(dir.has("faldrane.ini"));
    }
}

TEST(CliBuild, AnUnwritableOutputFailsWithTheReason) {
    const std::pair<std::string, std::string> cases[] = {
        {"blocker/out.gba", "Not a directory"}, {"no_such_folder/out.gba", "No such file or directory"}};
    for (const auto& [output, reason] : cases) {
        SCOPED_TRACE(output);
        TempFolder dir;
        writePieces(dir, smallPieces());
        writeFile(dir.file("a.smc"), patternBytes(1024, 7));
        writeFile(dir.file("blocker"), "a file where a folder would have to be");
        CliRun r = runCli(dir.path(), {"build", "-o", output, "a.smc"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "faldrane-cli: can't write to " + output + ": " + reason + "\n");
        // Nothing was written, so nothing of the run is saved either.
        EXPECT_FALSE(dir.has("faldrane.dat"));
        EXPECT_FALSE(dir.has("faldrane.ini"));
    }
}

#ifndef _WIN32
// A pipe written in place takes the games but cannot go back to the game count: the message
// says so rather than nothing.
TEST(CliBuild, AnOutputThatCannotSeekSaysWhy) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("a.smc"), patternBytes(1024, 7));
    ASSERT_EQ(::mkfifo(dir.file("pipe.gba").c_str(), 0644), 0);
    std::thread reader([&dir] {
        std::FILE* pipe = std::fopen(dir.file("pipe.gba").c_str(), "rb");
        char buffer[4096];
        while (pipe && std::fread(buffer, 1, sizeof buffer, pipe) > 0) {
        }
        if (pipe) std::fclose(pipe);
    });
    CliRun r = runCli(dir.path(), {"build", "--no-remember", "-o", "pipe.gba", "a.smc"});
    reader.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: can't write to pipe.gba: a device that cannot go back to write the game "
                     "count (Illegal "
                     "seek)\n");
}
#endif

TEST(CliBuild, RefusesToWriteOverItsOwnInputs) {
    // Through other paths and links too, and whether the file is there yet or not.
    const std::pair<std::string, bool> cases[] = {
        {"a.smc", true},         {"./a.smc", true},        {"link.gba", true},     {"hard.gba", true},
        {"here/a.smc", true},    {"background.bin", true}, {"faldrane.dat", true}, {"faldrane.ini", true},
        {"faldrane.dat", false}, {"faldrane.ini", false},  {"font.pal", false},    {"dangling.gba", false},
    };
    for (const auto& [output, ownFilesThere] : cases) {
        SCOPED_TRACE(output + (ownFilesThere ? " (own files there)" : ""));
        TempFolder dir;
        writePieces(dir, smallPieces());
        fs::remove(dir.path() / "font.pal"); // an override file not there
        const std::vector<uint8_t> rom = patternBytes(400, 12);
        writeFile(dir.file("a.smc"), rom);
        fs::create_symlink("a.smc", dir.path() / "link.gba");
        fs::create_hard_link(dir.path() / "a.smc", dir.path() / "hard.gba");
        fs::create_directory_symlink(dir.path(), dir.path() / "here");
        fs::create_symlink("faldrane.ini", dir.path() / "dangling.gba");
        if (ownFilesThere) {
            writeFile(dir.file("faldrane.dat"), datLine(1, "x"));
            writeFile(dir.file("faldrane.ini"), "[config]\nsavelist=1\n");
        }
        const std::string before = dir.listingText();
        CliRun r = runCli(dir.path(), {"build", "-o", output, "a.smc"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind("faldrane-cli: the output " + output + " is an input of the build", 0), 0u)
            << r.err;
        EXPECT_EQ(dir.listingText(), before);
        EXPECT_EQ(readFileBytes(dir.file("a.smc")), rom);
        EXPECT_EQ(readFileBytes(dir.file("background.bin")), smallPieces().backgroundBin);
        if (ownFilesThere) {
            EXPECT_EQ(readText(dir.file("faldrane.dat")), datLine(1, "x"));
            EXPECT_EQ(readText(dir.file("faldrane.ini")), "[config]\nsavelist=1\n");
        }
    }
}

// A ROM that is not in the list is still a file the user keeps: an image never replaces it.
TEST(CliBuild, NeverWritesOverAnotherRomOrArchive) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("a.smc"), patternBytes(1024, 1));
    writeFile(dir.file("other.SFC"), patternBytes(1024, 2));
    test::writeFile(dir.file("pack.zip"), std::string_view("PK\x05\x06"));
    for (const char* output : {"other.SFC", "pack.zip"}) {
        SCOPED_TRACE(output);
        const std::vector<uint8_t> bytes = readFileBytes(dir.file(output));
        CliRun r = runCli(dir.path(), {"build", "--no-remember", "-o", output, "a.smc"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(
            r.err,
            std::string("faldrane-cli: the output ") + output +
                " is a ROM file (a name ending in .smc, .sfc, .swc, .fig or .zip); nothing was written\n");
        EXPECT_EQ(readFileBytes(dir.file(output)), bytes);
        EXPECT_FALSE(dir.has("faldrane.dat"));
    }
    // A name of that kind that is no one's file yet is written.
    CliRun fresh = runCli(dir.path(), {"build", "--no-remember", "-o", "new.smc", "a.smc"});
    EXPECT_EQ(fresh.status, 0) << fresh.err;
}

TEST(CliBuild, SettingsFilesThatCannotBeWrittenAreReported) {
    // A folder in the place of the file makes every read and write of it fail, also for root.
    struct Case {
        const char* blocked;
        int status;
        const char* message;
        bool imageWritten;
    };
    const Case cases[] = {
        // One that cannot be read either stops the build before anything is written.
        {"faldrane.dat", 1, "faldrane-cli: can't read faldrane.dat: is a folder\n", false},
        {"faldrane.ini", 0, "faldrane-cli: warning: the list was not remembered: can't write to %s\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        TempFolder dir;
        writePieces(dir, smallPieces());
        writeFile(dir.file("a.smc"), patternBytes(400, 11));
        fs::create_directory(dir.path() / c.blocked);
        CliRun r = runCli(dir.path(), {"build", "--remember", "a.smc"});
        EXPECT_EQ(r.status, c.status);
        char message[512];
        std::snprintf(message, sizeof message, c.message, dir.file(c.blocked).c_str());
        EXPECT_EQ(r.err, message);
        EXPECT_EQ(dir.has("Faldrane.GBA"), c.imageWritten);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(CliBuild, OutOfMemoryIsReportedAndWritesNothing) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("a.smc"), patternBytes(400, 13));
    writeFile(dir.file("big.smc"), std::vector<uint8_t>{});
    fs::resize_file(dir.path() / "big.smc", 24 << 20);
    writeFile(dir.file("Faldrane.GBA"), "earlier image");
    // A patched game's data must be held in memory; unpatched ones may be copied without.
    std::string patched = datLine(referenceCrc(std::vector<uint8_t>(24 << 20, 0)), "big");
    patched.insert(patched.size() - 1, "|0=AA");
    writeFile(dir.file("faldrane.dat"), patched);
    const std::string before = dir.listingText();
    // Room to start and read the files, not to hold the big one's data.
    CliRun r =
        runCli(dir.path(), {"build", "--remember", "a.smc", "big.smc"}, {.addressSpaceLimit = 30000u << 10});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "faldrane-cli: out of memory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.listingText(), before);
    EXPECT_EQ(readText(dir.file("Faldrane.GBA")), "earlier image");
    EXPECT_EQ(readText(dir.file("faldrane.dat")), patched);
}
#endif

// A file length whose entry gets exactly romSize (a multiple of 4): without a copier header
// when the length modulo 32,768 stays below 512, else with one.
uint64_t fileLengthFor(uint64_t romSize) {
    uint64_t rest = romSize % 32768;
    if (rest < 512) return romSize;
    EXPECT_LT(rest, 32256u) << "no file length gives this romSize";
    return romSize + 512;
}

TEST(CliBuild, TheSizeLimitAppliesToTheEstimate) {
    const uint64_t builtin = builtinEstimate(builtinPieces());
    ASSERT_EQ(builtin % 4, 0u);
    // Two games whose estimate (built-in pieces + romSize + 68 per game) is exactly the limit,
    // or 4 bytes below it.
    struct Case {
        uint64_t estimate;
        bool refused;
    };
    for (Case c : {Case{kSizeLimit, true}, Case{kSizeLimit - 4, false}}) {
        SCOPED_TRACE(c.estimate);
        const uint64_t roms = c.estimate - builtin - 2 * 68;
        uint64_t small = 1000;
        while ((roms - small) % 32768 >= 32256)
            small += 1000;
        const uint64_t big = roms - small;

        TempFolder dir;
        writePieces(dir, smallPieces());
        writeFile(dir.file("small.smc"), patternBytes(static_cast<size_t>(fileLengthFor(small)), 8));
        writeFile(dir.file("big.smc"), std::vector<uint8_t>{});
        fs::resize_file(dir.path() / "big.smc", fileLengthFor(big)); // sparse: zeros cost no disk

        CliRun r = runCli(dir.path(), {"build", "big.smc", "small.smc"});
        if (c.refused) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err,
                      "faldrane-cli: 32MB size limit exceeded at small.smc (the games before it take " +
                          std::to_string((builtin + big + 68) / 1024) + "k of 32768k).\n");
            EXPECT_FALSE(dir.has("Faldrane.GBA"));
            EXPECT_FALSE(dir.has("faldrane.dat"));
            EXPECT_FALSE(dir.has("faldrane.ini"));
        } else {
            ASSERT_EQ(r.status, 0) << r.err;
            uint64_t front = 12 + 4 + 8 + 4 + 4 + 4 + 0 + 4 + 32 + 4;
            EXPECT_EQ(fs::file_size(dir.path() / "Faldrane.GBA"), front + 2 * 64 + big + small);
        }
    }

    // The first game that reaches the limit is named, not the last of the list.
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("small.smc"), patternBytes(4096, 8));
    fs::create_directory(dir.path() / "roms");
    writeFile(dir.file("roms/huge.smc"), std::vector<uint8_t>{});
    fs::resize_file(dir.path() / "roms" / "huge.smc", kSizeLimit);
    CliRun r = runCli(dir.path(), {"build", "small.smc", "roms/huge.smc", "small.smc"});
    EXPECT_EQ(r.status, 1);
    // small.smc's 4,096 bytes are taken for a copier header and 3,584 of ROM data.
    EXPECT_EQ(r.err, "faldrane-cli: 32MB size limit exceeded at roms/huge.smc (the games before it take " +
                         std::to_string((builtin + 3584 + 68) / 1024) + "k of 32768k).\n");
    EXPECT_FALSE(dir.has("Faldrane.GBA"));

    // Override pieces count as they are written: a stray background.bin of 100 MB stops the build.
    // (small.smc has a copier header: 3,584 bytes of data.)
    writeFile(dir.file("background.bin"), std::vector<uint8_t>{});
    fs::resize_file(dir.path() / "background.bin", 100'000'000);
    CliRun stray = runCli(dir.path(), {"build", "small.smc"});
    EXPECT_EQ(stray.status, 1);
    const Pieces pieces = smallPieces();
    const uint64_t others =
        pieces.emulator.size() + pieces.backgroundPal.size() + pieces.fontBin.size() + pieces.fontPal.size();
    EXPECT_EQ(stray.err, "faldrane-cli: 32MB size limit exceeded: with the override pieces in " + dir.str() +
                             " the image would take " +
                             std::to_string((others + 100'000'000 + (4096 - 512) + 68) / 1024) +
                             "k of 32768k.\n");
    EXPECT_FALSE(dir.has("Faldrane.GBA"));
    EXPECT_FALSE(dir.has("faldrane.dat"));
}

TEST(CliBuild, ShowsProgressOnlyOnATerminal) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("a.smc"), patternBytes(4096, 10));
    CliRun r = runCliOnTerminal(dir.path(), {"build", "a.smc"});
    if (r.status == -1) GTEST_SKIP() << "no pseudo-terminal tool";
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Building"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("100%"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find('\r'), std::string::npos);
}

} // namespace
} // namespace faldrane::cli::testing
