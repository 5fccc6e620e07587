// ROM files that change between adding a game and building the image, in one process through
// the library: the image must stay one the emulator can walk, holding each file as it is now.
#include "support/run_cli.h"
#include "support/test_files.h"

#include "assets/builtin_pieces.h"
#include "core/image_builder.h"
#include "core/rom_probe.h"
#include "store/settings_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace faldrane::fault {
namespace {

namespace fs = std::filesystem;
using namespace faldrane::test;

uint32_t le32(const std::vector<uint8_t>& b, uint64_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

struct ImageGame {
    uint32_t romSize;
    std::vector<uint8_t> data;
};

// Walks an image written with the built-in pieces: the count, then header and data per game;
// fails the test unless the games end exactly at the end of the file.
std::vector<ImageGame> walkImage(const std::vector<uint8_t>& image) {
    uint64_t at = 0;
    for (Piece piece : kPieces)
        at += builtinPieces().bytes(piece).size() + (hasLengthField(piece) ? 4 : 0);
    std::vector<ImageGame> games;
    if (at + 4 > image.size()) {
        ADD_FAILURE() << "the image ends before its game count";
        return games;
    }
    uint32_t count = le32(image, at);
    at += 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + kGameHeaderSize > image.size()) {
            ADD_FAILURE() << "game " << i << " has no whole header";
            return games;
        }
        uint32_t romSize = le32(image, at + 32);
        at += kGameHeaderSize;
        if (at + romSize > image.size()) {
            ADD_FAILURE() << "game " << i << " runs past the end of the image";
            return games;
        }
        games.push_back(
            {romSize, std::vector<uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(at),
                                           image.begin() + static_cast<std::ptrdiff_t>(at + romSize))});
        at += romSize;
    }
    EXPECT_EQ(at, image.size()) << "bytes behind the last game";
    return games;
}

TEST(RomChangedAfterAdding, ImageHoldsTheFilesAsTheyAreNow) {
    enum class Change { Deleted, Truncated, TruncatedIntoHeader, Emptied, Grown, GrownOddly, Folder };
    struct Case {
        const char* label;
        Change change;
    };
    const Case cases[] = {
        {"deleted", Change::Deleted},
        {"truncated", Change::Truncated},
        {"truncated into its copier header", Change::TruncatedIntoHeader},
        {"emptied", Change::Emptied},
        {"grown", Change::Grown},
        {"grown by 3 bytes", Change::GrownOddly},
        {"replaced by a folder", Change::Folder},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        // The middle ROM has a copier header, so that its data starts at byte 512.
        const std::vector<uint8_t> roms[3] = {patternBytes(65536, 1), patternBytes(65536 + 512, 2),
                                              patternBytes(32768, 3)};
        const char* names[3] = {"a.smc", "b.smc", "c.smc"};
        for (int i = 0; i < 3; ++i)
            writeFile(dir / names[i], roms[i]);

        SettingsDatabase database;
        auto folder = std::make_shared<const std::string>(dir.path().string());
        std::vector<GameEntry> entries;
        for (const char* name : names)
            entries.push_back(*makeGameEntry(folder, name, database));
        ASSERT_EQ(entries[1].headerSkip, 512u);

        const fs::path changed = dir / names[1];
        std::vector<uint8_t> now = roms[1];
        switch (c.change) {
        case Change::Deleted:
            fs::remove(changed);
            break;
        case Change::Truncated:
            now.resize(1001);
            break;
        case Change::TruncatedIntoHeader:
            now.resize(300);
            break;
        case Change::Emptied:
            now.clear();
            break;
        case Change::Grown:
            now.insert(now.end(), 100000, 0x5A);
            break;
        case Change::GrownOddly:
            now.insert(now.end(), {1, 2, 3});
            break;
        case Change::Folder:
            fs::remove(changed);
            fs::create_directory(changed);
            break;
        }
        const bool present = c.change != Change::Deleted && c.change != Change::Folder;
        if (present) writeFile(changed, now);

        ImageJob job;
        std::vector<const GameEntry*> listed;
        for (const GameEntry& e : entries)
            listed.push_back(&e);
        job.startDir = (dir / "no-overrides").string();
        job.pieces = builtinPieces();
        const std::string output = (dir / "out.gba").string();
        ImageResult result = writeImage(output, job, listed);
        ASSERT_TRUE(result) << c.label << ": status " << static_cast<int>(result.status);
        EXPECT_EQ(result.gamesWritten, present ? 3u : 2u) << c.label;

        std::vector<ImageGame> games = walkImage(*readRegularFile(output));
        ASSERT_EQ(games.size(), present ? 3u : 2u) << c.label;
        // Each game holds its file's bytes behind the copier header, padded to 4 bytes.
        std::vector<std::vector<uint8_t>> expected = {roms[0]};
        if (present) {
            std::vector<uint8_t> body(now.size() > 512 ? now.begin() + 512 : now.end(), now.end());
            expected.push_back(body);
        }
        expected.push_back(roms[2]);
        for (size_t g = 0; g < games.size(); ++g) {
            EXPECT_EQ(games[g].romSize, padTo4(expected[g].size())) << c.label << " game " << g;
            EXPECT_TRUE(std::equal(expected[g].begin(), expected[g].end(), games[g].data.begin()))
                << c.label << " game " << g << ": data differs from the file";
        }
        // The three ROMs (less a deleted one) and the image: no temporary file is left.
        EXPECT_EQ(listing(dir.path()).size(), c.change == Change::Deleted ? 3u : 4u) << c.label;
    }
}

} // namespace
} // namespace faldrane::fault
