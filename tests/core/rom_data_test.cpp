// Settings made from ROM data already in memory, files scanned on several threads, and an image
// run that makes the settings of measured entries while it writes them: all must agree with
// makeGameEntry, which reads the file for them one at a time.
#include "core/file_io.h"
#include "core/image_builder.h"
#include "core/rom_probe.h"
#include "core/rom_scanner.h"

#include "test_support.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace faldrane {
namespace {

using test::TempFolder;

// A database that keeps every Find and Store in order.
class RecordingDatabase : public SettingsLookup {
  public:
    const GameSettings* Find(uint32_t crc) const override {
        // Misses are logged too, so a test sees each lookup and not just those that found a block.
        calls.push_back("find " + std::to_string(crc));
        auto it = blocks.find(crc);
        // The pointer leads into the map's own node, which stays in place when Store adds blocks
        // for other checksums.
        return it == blocks.end() ? nullptr : &it->second;
    }
    void Store(const GameSettings& settings) override {
        // The title is part of the logged line, so comparing two call lists also compares the
        // titles made from the file names.
        calls.push_back("store " + std::to_string(settings.crc) + " " + std::string(settings.titleText()));
        blocks[settings.crc] = settings;
    }
    std::map<uint32_t, GameSettings> blocks;
    // Mutable because Find is const and still has to log its call.
    mutable std::vector<std::string> calls;
};

// Uses EXPECT throughout, so one run lists every field that differs.
void expectSameSettings(const GameSettings& a, const GameSettings& b) {
    EXPECT_EQ(a.titleText(), b.titleText());
    EXPECT_EQ(a.romSize, b.romSize);
    EXPECT_EQ(a.crc, b.crc);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.extraSettings, b.extraSettings);
    EXPECT_EQ(a.scrollAddress, b.scrollAddress);
    EXPECT_EQ(a.scrollAddress2, b.scrollAddress2);
    EXPECT_EQ(a.scrollScale, b.scrollScale);
    EXPECT_EQ(a.scrollOffset, b.scrollOffset);
    EXPECT_EQ(a.patchText, b.patchText); // the same shared text, or none
}

// A header candidate block that passes for the layout (0x20 LoROM, 0x21 HiROM).
void putBlock(std::vector<uint8_t>& bytes, size_t at, uint8_t layout, uint8_t sram, uint8_t country) {
    // Each pair is an offset from the block's start and the byte to put there. The byte at 45 is
    // the one that lets the block pass; romBytes clears it where no block is wanted.
    const uint8_t fields[][2] = {{5, layout}, {8, sram}, {9, country}, {45, 0x80}};
    // Offsets past the end are dropped, which is how the cut cases arise: a block cut at byte 10
    // keeps its layout, SRAM and country bytes but has no byte 45.
    for (const auto& field : fields)
        if (at + field[0] < bytes.size()) bytes[at + field[0]] = field[1];
}

// The length is that of the whole file, copier header included. A layout says which block is put
// in, though a short length can still cut off the byte it needs to pass.
struct RomCase {
    const char* label;
    size_t length;
    int layout; // 0: no passing block, 0x20 or 0x21: a passing block of that layout
};

// Lengths around the copier header, the fill bytes and the two header candidates, some cut
// off inside a candidate.
const RomCase kRomCases[] = {
    {"empty", 0, 0},
    {"one byte", 1, 0},
    {"three fill bytes", 5, 0},
    {"512 bytes: all copier header", 512, 0},
    {"copier header and 509 bytes", 32768 + 509, 0x20},
    {"LoROM", 32768, 0x20},
    {"LoROM with copier header", 32768 + 512, 0x20},
    {"LoROM block cut at byte 10", 0x7FD0 + 10, 0x20},
    {"HiROM", 65536, 0x21},
    {"HiROM with copier header", 65536 + 512, 0x21},
    {"HiROM block cut at byte 46", 0xFFD0 + 46, 0x21},
    {"HiROM with copier header, cut and padded", 512 + 0xFFD0 + 47, 0x21},
    {"no header, odd length", 65533, 0},
    {"larger than one read block", (size_t{1} << 20) + 32768 + 512 + 3, 0x21},
};

std::vector<uint8_t> romBytes(const RomCase& c, uint32_t seed) {
    std::vector<uint8_t> bytes = test::patternBytes(c.length, seed);
    // The header is judged by the padded length. 32768 + 509 bytes pad to 33280, which is 32768 +
    // 512, so the skip is 512 although the file itself is three bytes short of that.
    uint32_t skip = headerSkipFor(padTo4(c.length));
    // The pattern's own bytes must not pass by chance.
    for (uint64_t at : {kLoRomHeaderOffset, kHiRomHeaderOffset})
        if (skip + at + 45 < bytes.size()) bytes[skip + at + 45] = 0;
    // Must follow the clearing loop, which would otherwise wipe the byte at 45 that putBlock sets.
    if (c.layout == 0x20) putBlock(bytes, skip + kLoRomHeaderOffset, 0x20, 3, 2); // SRAM, PAL
    if (c.layout == 0x21) putBlock(bytes, skip + kHiRomHeaderOffset, 0x21, 1, 0); // SRAM
    return bytes;
}

TEST(SettingsForRom, FromDataInMemoryEqualsMakeGameEntry) {
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    uint32_t seed = 1;
    for (const RomCase& c : kRomCases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> bytes = romBytes(c, seed++);
        // The lengths in the table all differ, so each case gets its own file. The underscore is
        // there for the title, where it becomes a blank.
        const std::string name = std::string("Some_Game ") + std::to_string(c.length) + ".smc";
        test::writeFile(dir.file(name), bytes);

        // Two databases, because with one the second way would find the defaults stored by the
        // first and make different calls.
        RecordingDatabase fromFile, fromData;
        std::optional<GameEntry> made = makeGameEntry(folder, name, fromFile);
        std::optional<GameEntry> measured = measureGameEntry(folder, name);
        ASSERT_TRUE(made);
        ASSERT_TRUE(measured);
        // The same shared folder string is expected, not just an equal text, since the pointers
        // are compared.
        EXPECT_EQ(measured->folder, folder);
        EXPECT_EQ(measured->fileName, name);
        EXPECT_EQ(measured->headerSkip, made->headerSkip);
        EXPECT_EQ(measured->settings.romSize, made->settings.romSize);

        std::span<const uint8_t> rom(bytes);
        // A subspan may not start past the end, so the skip is limited to the size. A file of 512
        // bytes is all header and leaves an empty span.
        rom = rom.subspan(std::min<size_t>(rom.size(), measured->headerSkip));
        FilePtr file = openRegularFile(dir.file(name));
        ASSERT_TRUE(file);
        // The span already starts behind the copier header, while the file version is told how
        // much to skip; both must see the same candidates.
        EXPECT_EQ(probeRomData(rom), probeRomHeader(file.get(), measured->headerSkip));
        // Where the passing block is whole up to its reset byte, the probe finds it.
        const uint64_t skip = measured->headerSkip;
        // Byte 45 exists only if the length is greater than its index. With 32768 + 509 bytes it
        // would be at 512 + 0x7FD0 + 45 = 33277, which equals the length, so that case is left out
        // by a single byte.
        if (c.layout == 0x20 && c.length > skip + kLoRomHeaderOffset + 45) {
            EXPECT_EQ(probeRomData(rom), FLAG_PAL | FLAG_SRAM);
        }
        if (c.layout == 0x21 && c.length > skip + kHiRomHeaderOffset + 45) {
            EXPECT_EQ(probeRomData(rom), FLAG_MODE21 | FLAG_SRAM);
        }

        // The checksum covers the bytes behind the copier header as they are, without padding. It
        // has to match the one makeGameEntry gets from the file, or the two databases would be
        // asked for different keys.
        GameSettings settings = settingsForRom(crc32(rom), probeRomData(rom), name, fromData);
        // settingsForRom is given no size, so the measured one is filled in before the comparison.
        settings.romSize = measured->settings.romSize;
        expectSameSettings(settings, made->settings);
        EXPECT_EQ(fromData.calls, fromFile.calls);
        ASSERT_EQ(fromData.calls.size(), 2u); // looked up, then the defaults stored
    }
}

TEST(SettingsForRom, StoredSettingsAreTakenAndNothingIsStored) {
    RecordingDatabase db;
    GameSettings stored;
    stored.crc = 0x12345678;
    stored.setTitle("Stored Title");
    stored.flags = FLAG_16BIT;
    stored.scrollScale = 150;
    stored.patchText = std::make_shared<std::string>("|0=AA\n");
    db.blocks[stored.crc] = stored;

    // The probe flags and file name passed here differ from the stored ones on purpose: with a
    // stored block neither may leak into the result.
    GameSettings found = settingsForRom(0x12345678, FLAG_PAL, "other_name.smc", db);
    expectSameSettings(found, stored);
    // The log is decimal: 0x12345678 is 305419896. One find and no store.
    EXPECT_EQ(db.calls, std::vector<std::string>{"find 305419896"});

    // Checksum 7 has no block, so the flags come from the probe and the title from the name,
    // without its extension and with the underscore as a blank.
    GameSettings fresh = settingsForRom(7, FLAG_PAL | FLAG_MODE21, "new_game.sfc", db);
    EXPECT_EQ(fresh.crc, 7u);
    EXPECT_EQ(fresh.flags, FLAG_PAL | FLAG_MODE21);
    EXPECT_EQ(fresh.titleText(), "new game");
    EXPECT_FALSE(fresh.patchText);
    // Asked before the block is read, because operator[] would insert an empty one and hide a
    // missing store.
    ASSERT_EQ(db.blocks.count(7), 1u);
    EXPECT_EQ(db.blocks[7].titleText(), "new game");
}

TEST(MeasureGameEntry, NoneWhereMakeGameEntryGivesNone) {
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    // A folder with a ROM's extension: its name passes, so it is what the path leads to that must
    // refuse it.
    std::filesystem::create_directory(dir.file("folder.smc"));
    RecordingDatabase db;
    for (const char* name : {"missing.smc", "folder.smc"}) {
        EXPECT_FALSE(measureGameEntry(folder, name)) << name;
        EXPECT_FALSE(makeGameEntry(folder, name, db)) << name;
    }
    // Not even a find: without a readable file there is no checksum to look up.
    EXPECT_TRUE(db.calls.empty());
}

// Two image runs over the same files: one with entries made at once by makeGameEntry, one with
// measured entries whose settings the run makes through the database.
class MadeWhileWritten : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::make_shared<const std::string>(dir.str());
        pieces.emulator = emulator;
        pieces.fontBin = font;
    }

    void addFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        test::writeFile(dir.file(name), bytes);
        names.push_back(name);
    }

    // The job holds pointers into the given vector, so that vector must outlive the run and must
    // not grow meanwhile. Both callers pass a member that is already filled.
    ImageJob jobFor(const std::vector<GameEntry>& entries) const {
        ImageJob job;
        for (const GameEntry& entry : entries)
            job.entries.push_back(&entry);
        // A folder that no test creates, so nothing can be picked up from it.
        job.startDir = dir.file("no-overrides");
        job.pieces = pieces;
        return job;
    }

    // The image and database calls of a run over entries made first.
    ImageResult runMadeFirst(RecordingDatabase& db, const std::string& output) {
        // Every find and store of this run happens in the loop below, in the order of names,
        // before writeImage starts. That gives the reference list of calls.
        madeFirst.clear();
        for (const std::string& name : names) {
            std::optional<GameEntry> entry = makeGameEntry(folder, name, db);
            EXPECT_TRUE(entry) << name;
            // A missing entry has been reported above; skipping it avoids reading an empty
            // optional.
            if (entry) madeFirst.push_back(std::move(*entry));
        }
        return writeImage(output, jobFor(madeFirst));
    }

    // Measuring is given no database, so all calls in the log come from writeImage. They have to
    // follow the order of names to match runMadeFirst, as a later file may depend on what an
    // earlier one stored.
    ImageResult runMadeWhileWritten(RecordingDatabase& db, const std::string& output) {
        measured.clear();
        for (const std::string& name : names) {
            std::optional<GameEntry> entry = measureGameEntry(folder, name);
            EXPECT_TRUE(entry) << name;
            if (entry) measured.push_back(std::move(*entry));
        }
        ImageJob job = jobFor(measured);
        // jobFor leaves this unset; setting it is what has the run make the settings itself.
        job.database = &db;
        return writeImage(output, job);
    }

    TempFolder dir;
    std::shared_ptr<const std::string> folder;
    // Both runs get these same bytes, so a difference between the images can only come from the
    // entries.
    std::vector<uint8_t> emulator = test::patternBytes(40, 90), font = test::patternBytes(12, 91);
    BuiltinPieces pieces;
    std::vector<std::string> names;
    std::vector<GameEntry> madeFirst, measured;
};

TEST_F(MadeWhileWritten, SameImageAndSameDatabaseCalls) {
    uint32_t seed = 100;
    for (const RomCase& c : kRomCases)
        addFile(std::string("rom ") + std::to_string(names.size()) + ".smc", romBytes(c, seed++));
    // The same data twice: the second file finds the defaults the first one stored.
    addFile("twin_a.smc", test::patternBytes(4096, 7));
    // The expected calls for the twins are find, store, find. If both were looked up before the
    // first store, a second store would appear in the log.
    addFile("twin_b.smc", test::patternBytes(4096, 7));
    // A ROM whose stored settings hold a lower-case patch text, and one with other settings.
    std::vector<uint8_t> patched = test::patternBytes(0x8000 + 512, 8);
    addFile("patched.smc", patched);
    addFile("titled.smc", test::patternBytes(3000, 9));

    // Called once for each database so that each owns its patch text. With one text shared by
    // both, the upper-casing of the first run would already be done when the second one starts.
    auto seedDatabase = [&](RecordingDatabase& db) {
        GameSettings p;
        // The key is the checksum behind the 512-byte copier header; a checksum of the whole file
        // would not be found.
        p.crc = crc32(std::span<const uint8_t>(patched).subspan(512));
        p.setTitle("Patched Game");
        // The ROM has 0x8000 bytes. 00FF goes to 0x1A and 0x1B, A1 and B2 to its last two bytes at
        // 0x7FFE and 0x7FFF, and C3 would fall at 0x8000, just past the end.
        p.patchText = std::make_shared<std::string>("|1a=00ff,7ffe=a1b2c3\n");
        db.blocks[p.crc] = p;
        // patternBytes gives the same bytes for the same length and seed, so this is the content
        // of titled.smc again.
        std::vector<uint8_t> titled = test::patternBytes(3000, 9);
        GameSettings t;
        t.crc = crc32(titled);
        t.setTitle("Titled");
        t.flags = FLAG_DIFFERENCE | (5u << MORE_SETTINGS_SHIFT);
        t.scrollScale = 120;
        t.scrollOffset = -3;
        db.blocks[t.crc] = t;
    };
    RecordingDatabase first, whileWritten;
    seedDatabase(first);
    seedDatabase(whileWritten);
    const std::string outFirst = dir.file("first.gba"), outWhile = dir.file("while.gba");
    ImageResult a = runMadeFirst(first, outFirst);
    ImageResult b = runMadeWhileWritten(whileWritten, outWhile);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // Counts every file, also the empty one and the one that is all copier header.
    EXPECT_EQ(b.gamesWritten, names.size());
    EXPECT_EQ(b.bytesWritten, a.bytesWritten);
    EXPECT_TRUE(test::readFileBytes(outWhile) == test::readFileBytes(outFirst));
    EXPECT_EQ(whileWritten.calls, first.calls);
    ASSERT_EQ(whileWritten.blocks.size(), first.blocks.size());
    for (const auto& [crc, settings] : first.blocks) {
        SCOPED_TRACE(crc);
        ASSERT_EQ(whileWritten.blocks.count(crc), 1u);
        const GameSettings& other = whileWritten.blocks.at(crc);
        EXPECT_EQ(other.titleText(), settings.titleText());
        EXPECT_EQ(other.flags, settings.flags);
        EXPECT_EQ(other.romSize, settings.romSize);
        // Compares only whether a text is present. The pointers differ by design, since each
        // database has its own text.
        EXPECT_EQ(!other.patchText, !settings.patchText);
        if (other.patchText) {
            EXPECT_EQ(*other.patchText, *settings.patchText); // upper-cased in both
        }
    }
    // The patch was applied: its text is upper-cased in the database's block.
    EXPECT_EQ(*whileWritten.blocks.at(crc32(std::span<const uint8_t>(patched).subspan(512))).patchText,
              "|1A=00FF,7FFE=A1B2C3\n");
}

// The settings have to be stored even when there is no image, because runMadeFirst stores them
// before it tries to open the output.
TEST_F(MadeWhileWritten, OutputThatCannotBeCreatedStillMakesEveryEntry) {
    addFile("a.smc", test::patternBytes(100, 1));
    addFile("b.smc", test::patternBytes(32768 + 512, 2));
    addFile("c.smc", test::patternBytes(100, 1)); // finds a's defaults
    RecordingDatabase first, whileWritten;
    const std::string output = dir.file("no-such-folder/out.gba");
    EXPECT_EQ(runMadeFirst(first, output).status, ImageStatus::CannotOpenOutput);
    EXPECT_EQ(runMadeWhileWritten(whileWritten, output).status, ImageStatus::CannotOpenOutput);
    EXPECT_EQ(whileWritten.calls, first.calls);
    // Find and store for a, the same for b, and a single find for c, whose data equals a's.
    EXPECT_EQ(whileWritten.calls.size(), 5u);
}

#ifndef _WIN32
// The run fails inside b, yet c and d must still be looked up, and in order, since d relies on a's
// stored defaults.
TEST_F(MadeWhileWritten, WriteFailureMidwayStillMakesTheEntriesNotReached) {
    addFile("a.smc", test::patternBytes(100, 1));
    addFile("b.smc", test::patternBytes(300000, 2)); // the output cannot hold it
    addFile("c.smc", test::patternBytes(300, 3));
    addFile("d.smc", test::patternBytes(100, 1)); // finds a's defaults
    RecordingDatabase first, whileWritten;
    ImageResult a, b;
    {
        // The inner block keeps the limit for the two runs alone. At 65536 bytes the output has
        // room for a but not for the 300000 bytes of b.
        test::FileSizeLimit limit(65536); // as though the disk filled up
        ASSERT_TRUE(limit.ok());
        a = runMadeFirst(first, dir.file("first.gba"));
        b = runMadeWhileWritten(whileWritten, dir.file("while.gba"));
    }
    EXPECT_EQ(a.status, ImageStatus::WriteFailed);
    EXPECT_EQ(b.status, ImageStatus::WriteFailed);
    EXPECT_EQ(whileWritten.calls, first.calls);
    // Two calls each for a, b and c, and one find for d.
    EXPECT_EQ(whileWritten.calls.size(), 7u);
}
#endif

TEST_F(MadeWhileWritten, RomGoneBeforeTheRunIsLeftOutAndNotStored) {
    addFile("a.smc", test::patternBytes(100, 1));
    addFile("b.smc", test::patternBytes(200, 2));
    addFile("c.smc", test::patternBytes(300, 3));
    measured.clear();
    for (const std::string& name : names)
        measured.push_back(*measureGameEntry(folder, name));
    // Removed after measuring, so the entry exists and names a file that can no longer be opened
    // when the run gets to it.
    std::filesystem::remove(dir.file("b.smc"));
    RecordingDatabase db;
    ImageJob job = jobFor(measured);
    job.database = &db;
    ImageResult result = writeImage(dir.file("out.gba"), job);
    ASSERT_TRUE(result);
    // One lost ROM does not fail the image; the other two are still written, and b is missing from
    // the log altogether, without even a find.
    EXPECT_EQ(result.gamesWritten, 2u);
    EXPECT_EQ(db.calls, (std::vector<std::string>{
                            "find " + std::to_string(crc32(test::patternBytes(100, 1))),
                            "store " + std::to_string(crc32(test::patternBytes(100, 1))) + " a",
                            "find " + std::to_string(crc32(test::patternBytes(300, 3))),
                            "store " + std::to_string(crc32(test::patternBytes(300, 3))) + " c"}));
}


// --- Scanning on several threads ------------------------------------------------------------

// Every kind of ROM file, twice the same data, and names that give no entry.
class Scanned : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::make_shared<const std::string>(dir.str());
        uint32_t seed = 300;
        for (const RomCase& c : kRomCases) {
            std::string name = std::string("Game_") + std::to_string(files.size()) + ".smc";
            test::writeFile(dir.file(name), romBytes(c, seed++));
            files.push_back({folder, name});
        }
        test::writeFile(dir.file("twin_a.smc"), test::patternBytes(5000, 9));
        test::writeFile(dir.file("twin_b.smc"), test::patternBytes(5000, 9));
        // The names without a ROM stand between and after good ones, so a scan handed out under a
        // neighbour's index would be noticed.
        std::filesystem::create_directory(dir.file("folder.smc"));
        for (const char* name : {"twin_a.smc", "missing.smc", "twin_b.smc", "folder.smc", ""})
            files.push_back({folder, name});
    }

    TempFolder dir;
    std::shared_ptr<const std::string> folder;
    std::vector<RomFileName> files;
};

void expectSameScan(const std::optional<RomScan>& got, const std::optional<RomScan>& expected) {
    ASSERT_EQ(got.has_value(), expected.has_value());
    // Both are empty at this point, and reading through an empty optional is undefined.
    if (!got) return;
    EXPECT_EQ(got->crc, expected->crc);
    EXPECT_EQ(got->probeFlags, expected->probeFlags);
    EXPECT_EQ(got->entry.folder, expected->entry.folder);
    EXPECT_EQ(got->entry.fileName, expected->entry.fileName);
    EXPECT_EQ(got->entry.headerSkip, expected->entry.headerSkip);
    EXPECT_EQ(got->entry.settings.romSize, expected->entry.settings.romSize);
}

// Covers no threads at all, one, a few, and more threads than there are files. The scanner is made
// anew for each count, so its threads end before the next count begins.
TEST_F(Scanned, EveryThreadCountGivesTheScansOfOneByOne) {
    for (unsigned threads : {0u, 1u, 3u, 64u}) {
        SCOPED_TRACE(threads);
        RomScanner scanner(files, threads);
        ASSERT_EQ(scanner.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].fileName);
            // The expected scan is made here on the test's own thread, so it does not depend on
            // the scanner.
            expectSameScan(scanner.take(i), scanRomFile(files[i].folder, files[i].fileName));
        }
    }
}

TEST_F(Scanned, TakenInAnyOrderEachOnce) {
    RomScanner scanner(files, 2);
    // The test i-- > 0 compares before it subtracts, so the body sees the last index down to 0 and
    // the unsigned value does not wrap inside the loop.
    for (size_t i = files.size(); i-- > 0;) {
        SCOPED_TRACE(files[i].fileName);
        std::optional<RomScan> expected = scanRomFile(files[i].folder, files[i].fileName);
        expectSameScan(scanner.take(i), expected);
        // A file without a scan gives nothing on the first take either, so a second take would
        // prove nothing for it.
        if (expected) {
            EXPECT_FALSE(scanner.take(i)); // handed out already
        }
    }
    // One past the last index must give an empty result.
    EXPECT_FALSE(scanner.take(files.size()));
}

// Passing means that the destructor returns: a scanner that waited for its scans to be taken would
// hang here. The list is repeated 20 times so that work is likely still pending when the scanner
// goes.
TEST_F(Scanned, LeftWithScansNotTakenStopsAndJoins) {
    std::vector<RomFileName> many;
    for (int round = 0; round < 20; ++round)
        many.insert(many.end(), files.begin(), files.end());
    // The braces give all three values the type size_t, which the loop's list needs to be deduced.
    for (size_t taken : {size_t{0}, size_t{1}, many.size() / 2}) {
        RomScanner scanner(many, 4);
        for (size_t i = 0; i < taken; ++i)
            expectSameScan(scanner.take(i), scanRomFile(many[i].folder, many[i].fileName));
    }
}

} // namespace
} // namespace faldrane
