// Reading ROM files on several threads: the scans equal those of one file at a time, in any
// order of taking, for every kind of file; and the probe of files cut inside a header candidate.
#include "core/path_text.h"
#include "core/rom_probe.h"
#include "core/rom_scanner.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace faldrane {
namespace {

using test::TempFolder;

// Knows no game and keeps none, so makeGameEntry has to take its flags from the probe in each
// case.
class NoDatabase : public SettingsLookup {
  public:
    const GameSettings* Find(uint32_t) const override { return nullptr; }
    void Store(const GameSettings&) override {}
};

// A header candidate block that passes for the layout (0x20 LoROM, 0x21 HiROM).
void putBlock(std::vector<uint8_t>& bytes, size_t at, uint8_t layout, uint8_t sram, uint8_t country) {
    // Pairs of block index and value. Index 45 is the high byte of the reset vector, which must be
    // at least 0x80 for the block to pass. Fields past the end of the file are left out, as in a
    // file that was cut.
    const uint8_t fields[][2] = {{5, layout}, {8, sram}, {9, country}, {45, 0x80}};
    for (const auto& field : fields)
        if (at + field[0] < bytes.size()) bytes[at + field[0]] = field[1];
}

struct RomCase {
    const char* label;
    size_t length;
    // Says what romBytes tries to place; in a cut file the block can still lack its reset byte and
    // so fail.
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

// Fills the file with pattern bytes, makes both header places fail, then writes the wanted block.
// That order matters: clearing the reset byte last would undo the block. A LoROM place passing by
// chance would also win over the HiROM block.
std::vector<uint8_t> romBytes(const RomCase& c, uint32_t seed) {
    std::vector<uint8_t> bytes = test::patternBytes(c.length, seed);
    // The skip depends on the padded length. 512 + 0xFFD0 + 47 is 66047, which pads to 66048, or
    // 65536 + 512, so the block has to go 512 bytes further on.
    uint32_t skip = headerSkipFor(padTo4(c.length));
    // The pattern's own bytes must not pass by chance.
    for (uint64_t at : {kLoRomHeaderOffset, kHiRomHeaderOffset})
        if (skip + at + 45 < bytes.size()) bytes[skip + at + 45] = 0;
    if (c.layout == 0x20) putBlock(bytes, skip + kLoRomHeaderOffset, 0x20, 3, 2); // SRAM, PAL
    if (c.layout == 0x21) putBlock(bytes, skip + kHiRomHeaderOffset, 0x21, 1, 0); // SRAM
    return bytes;
}

TEST(MakeGameEntry, ProbesFilesCutAnywhereAroundTheCandidates) {
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    uint32_t seed = 1;
    for (const RomCase& c : kRomCases) {
        SCOPED_TRACE(c.label);
        // A new seed for each case gives the files different contents.
        std::vector<uint8_t> bytes = romBytes(c, seed++);
        const std::string name = "rom " + std::to_string(c.length) + ".smc";
        test::writeFile(dir.file(name), bytes);
        NoDatabase db;
        std::optional<GameEntry> made = makeGameEntry(folder, name, db);
        ASSERT_TRUE(made);
        const uint64_t skip = made->headerSkip;
        EXPECT_EQ(skip, headerSkipFor(padTo4(c.length)));
        std::span<const uint8_t> rom(bytes);
        // subspan must not start past the end, so the skip is limited to the file's size; the
        // 512-byte file leaves an empty span and a CRC of 0.
        rom = rom.subspan(std::min<size_t>(rom.size(), skip));
        EXPECT_EQ(made->settings.crc, test::referenceCrc(rom));
        // Where the passing block is whole up to its reset byte, the probe finds it.
        if (c.layout == 0x20 && c.length > skip + kLoRomHeaderOffset + 45) {
            EXPECT_EQ(made->settings.flags, FLAG_PAL | FLAG_SRAM);
        }
        if (c.layout == 0x21 && c.length > skip + kHiRomHeaderOffset + 45) {
            EXPECT_EQ(made->settings.flags, FLAG_MODE21 | FLAG_SRAM);
        }
    }
}

// Works on hand-made scans without any file, so the CRC, the probe flags and the size can be set
// apart from each other.
TEST(EntryFromScan, StoredSettingsWinAndTheScanGivesTheSize) {
    class Database : public SettingsLookup {
      public:
        const GameSettings* Find(uint32_t crc) const override {
            auto it = blocks.find(crc);
            return it == blocks.end() ? nullptr : &it->second;
        }
        void Store(const GameSettings& s) override {
            ++stores;
            blocks[s.crc] = s;
        }
        std::map<uint32_t, GameSettings> blocks;
        int stores = 0;
    } db;
    GameSettings stored;
    stored.crc = 0x12345678;
    stored.romSize = 4;
    stored.setTitle("Stored Title");
    stored.flags = FLAG_16BIT;
    stored.patchText = std::make_shared<std::string>("|0=AA\n");
    db.blocks[stored.crc] = stored;

    RomScan known;
    known.entry.fileName = "other_name.smc";
    known.entry.settings.romSize = 1024;
    known.crc = 0x12345678;
    // Differs from the stored FLAG_16BIT, so the flags of the entry show which source was used.
    known.probeFlags = FLAG_PAL;
    GameEntry entry = entryFromScan(known, db);
    EXPECT_EQ(entry.settings.titleText(), "Stored Title");
    EXPECT_EQ(entry.settings.flags, FLAG_16BIT);
    EXPECT_EQ(entry.settings.patchText, stored.patchText); // the same shared text
    EXPECT_EQ(entry.settings.romSize, 1024u);
    EXPECT_EQ(db.stores, 0);

    // Only the name and the CRC change. CRC 7 is not in the database, so the same probe flags that
    // were ignored above are now used.
    RomScan fresh = known;
    fresh.entry.fileName = "new_game.sfc";
    fresh.crc = 7;
    entry = entryFromScan(fresh, db);
    EXPECT_EQ(entry.settings.titleText(), "new game");
    EXPECT_EQ(entry.settings.flags, FLAG_PAL);
    EXPECT_FALSE(entry.settings.patchText);
    EXPECT_EQ(entry.settings.romSize, 1024u);
    ASSERT_EQ(db.stores, 1);
    EXPECT_EQ(db.blocks[7].titleText(), "new game");
    EXPECT_EQ(db.blocks[7].romSize, 0u); // the database keeps no size
}

// --- Scanning on several threads ------------------------------------------------------------

// Every kind of ROM file, twice the same data, and names that give no entry.
class Scanned : public ::testing::Test {
  protected:
    // The order of files is the index that the tests hand to RomScanner::take, so names that fail
    // keep their place in the list too.
    void SetUp() override {
        folder = std::make_shared<const std::string>(dir.str());
        uint32_t seed = 300;
        for (const RomCase& c : kRomCases) {
            std::string name = std::string("Game_") + std::to_string(files.size()) + ".smc";
            test::writeFile(dir.file(name), romBytes(c, seed++));
            files.push_back({folder, name});
        }
        // Equal contents give equal CRCs; each twin must still come back under its own file name.
        test::writeFile(dir.file("twin_a.smc"), test::patternBytes(5000, 9));
        test::writeFile(dir.file("twin_b.smc"), test::patternBytes(5000, 9));
        std::filesystem::create_directory(dir.file("folder.smc"));
        for (const char* name : {"twin_a.smc", "missing.smc", "twin_b.smc", "folder.smc", ""})
            files.push_back({folder, name});
    }

    // Belongs to the fixture, so the folder outlives a scanner made inside a test body and its
    // threads.
    TempFolder dir;
    std::shared_ptr<const std::string> folder;
    std::vector<RomFileName> files;
};

// Compares failures as well as scans. The first check has to be an ASSERT: if only one side
// succeeded, the lines below would read a scan that is not there. It ends this function only, and
// the calling test goes on.
void expectSameScan(const ScanResult& got, const ScanResult& expected) {
    ASSERT_EQ(bool(got), bool(expected));
    EXPECT_EQ(got.failure, expected.failure);
    EXPECT_EQ(got.reason, expected.reason);
    if (!got) return;
    EXPECT_EQ(got.scan->crc, expected.scan->crc);
    EXPECT_EQ(got.scan->probeFlags, expected.scan->probeFlags);
    EXPECT_EQ(got.scan->entry.folder, expected.scan->entry.folder);
    EXPECT_EQ(got.scan->entry.fileName, expected.scan->entry.fileName);
    EXPECT_EQ(got.scan->entry.headerSkip, expected.scan->entry.headerSkip);
    EXPECT_EQ(got.scan->entry.settings.romSize, expected.scan->entry.settings.romSize);
}

TEST_F(Scanned, EveryThreadCountGivesTheScansOfOneByOne) {
    // 0 threads must work as well, and 64 is more than the 19 files, so some threads find nothing
    // to do.
    for (unsigned threads : {0u, 1u, 3u, 64u}) {
        SCOPED_TRACE(threads);
        RomScanner scanner(files, threads);
        ASSERT_EQ(scanner.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].fileName);
            expectSameScan(scanner.take(i), scanRomFile(files[i].folder, files[i].fileName));
        }
    }
}

TEST_F(Scanned, TakenInAnyOrderEachOnce) {
    RomScanner scanner(files, 2);
    // Counts down without wrapping below zero: i is compared before it is lowered, so the body
    // sees size - 1 down to 0. Asking for the last file first means take cannot rely on the files
    // being wanted in list order.
    for (size_t i = files.size(); i-- > 0;) {
        SCOPED_TRACE(files[i].fileName);
        ScanResult expected = scanRomFile(files[i].folder, files[i].fileName);
        expectSameScan(scanner.take(i), expected);
        // A failed file gives false at the first take already, so a second take would prove
        // nothing there.
        if (expected) {
            EXPECT_FALSE(scanner.take(i)); // handed out already
        }
    }
    // An index just past the end gives an empty result and must not read outside the list.
    EXPECT_FALSE(scanner.take(files.size()));
}

// 20 rounds of 19 names make 380 files, of which 0, 1 or 190 are taken. The scanner is destroyed
// at the end of each loop pass with the rest still open; the test passes when that destructor
// returns, so a hang would show here.
TEST_F(Scanned, LeftWithScansNotTakenStopsAndJoins) {
    std::vector<RomFileName> many;
    for (int round = 0; round < 20; ++round)
        many.insert(many.end(), files.begin(), files.end());
    for (size_t taken : {size_t{0}, size_t{1}, many.size() / 2}) {
        RomScanner scanner(many, 4);
        for (size_t i = 0; i < taken; ++i)
            expectSameScan(scanner.take(i), scanRomFile(many[i].folder, many[i].fileName));
    }
}

} // namespace
} // namespace faldrane
