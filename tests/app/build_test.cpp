// The shared build: an output that would overwrite an input or one of the program's own files is
// refused before anything is written; the image, the database and the remembered list follow
// in that order, the list only once the image is in place; running out of memory is a result.
#include "app/build.h"

#include "core/path_text.h"
#include "core/rom_probe.h"
#include "store/config_file.h"
#include "support/file_size_limit.h"
#include "support/memory_limit.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace faldrane {
namespace {

namespace fs = std::filesystem;
using test::readFileText;
using test::TempFolder;
using test::writeFile;

class BuildTest : public ::testing::Test {
  protected:
    BuildTest() {
        fs::create_directory(dir.path() / "roms");
        folder = std::make_shared<const std::string>(dir.file("roms"));
        request.outputPath = dir.file("Faldrane.GBA");
        request.image.startDir = dir.str();
        request.configPath = dir.file("faldrane.ini");
        request.databasePath = dir.file("faldrane.dat");
        request.image.pieces = {emulator, block, block, block, block};
        request.database = &database;
    }

    // A ROM file in roms/ and its entry, added to the request.
    // Large ones are holes of zeros, so that the test itself needs no large buffers.
    void addGame(const std::string& name, size_t size = 300, bool write = true) {
        const std::string path = dir.file("roms/" + name);
        if (write) {
            writeFile(path,
                      std::vector<uint8_t>(std::min<size_t>(size, 4096), static_cast<uint8_t>(name[0])));
            fs::resize_file(path, size);
        }
        std::optional<GameEntry> entry = makeGameEntry(folder, name, database);
        ASSERT_TRUE(entry);
        entries.push_back(std::make_unique<GameEntry>(std::move(*entry)));
        listed.push_back(entries.back().get());
    }

    BuildResult build() {
        ListedGames games(listed);
        return buildImage(request, games);
    }

    // A ROM file in roms/ of `size` bytes with an internal header at `block` (INTERNAL_BLOCK_...)
    // that passes as `layout` and declares save RAM of 1 KiB << saveSize; its entry, added.
    void addSavingGame(const std::string& name, uint32_t size, uint32_t block, uint8_t layout,
                       uint8_t saveSize) {
        const std::string path = dir.file("roms/" + name);
        std::vector<uint8_t> bytes(std::min<size_t>(size, 0x10000), 0);
        writeFile(path, bytes);
        fs::resize_file(path, size);
        uint8_t header[INTERNAL_BLOCK_SIZE] = {};
        header[INTERNAL_MAP_MODE] = layout;
        header[INTERNAL_SAVE_SIZE] = saveSize;
        header[INTERNAL_RESET_HIGH] = 0x80;
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.seekp(block));
        ASSERT_TRUE(file.write(reinterpret_cast<const char*>(header), sizeof header));
        file.close();
        addGame(name, size, false);
    }

    // Every file of the folder (roms/ included) with its content, or its size when it is large.
    std::vector<std::pair<std::string, std::string>> files() const {
        std::vector<std::pair<std::string, std::string>> all;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path())) {
            const std::string path = e.path().string();
            if (e.is_symlink()) {
                all.emplace_back(path, "link to " + fs::read_symlink(e.path()).string());
                continue;
            }
            if (e.is_directory()) continue;
            all.emplace_back(path, e.file_size() < 65536 ? readFileText(path)
                                                         : "size " + std::to_string(e.file_size()));
        }
        std::sort(all.begin(), all.end());
        return all;
    }

    TempFolder dir;
    std::vector<uint8_t> emulator = std::vector<uint8_t>(8, 0xE0), block = std::vector<uint8_t>(4, 0x10);
    std::shared_ptr<const std::string> folder;
    SettingsDatabase database;
    std::vector<std::unique_ptr<GameEntry>> entries;
    std::vector<const GameEntry*> listed;
    BuildRequest request;
};

TEST_F(BuildTest, WritesImageDatabaseAndTheWholeListInOrder) {
    writeFile(request.configPath, "[romlist]\ncount=4\n0=/old/0\n1=/old/1\n2=/old/2\n3=/old/3\n");
    addGame("a.smc");
    addGame("b.smc");
    addGame("c.smc");
    fs::remove(dir.file("roms/b.smc")); // left out of the image, not out of the list
    request.remember = true;
    BuildResult result = build();
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.image.status, ImageStatus::Ok);
    EXPECT_EQ(result.image.gamesWritten, 2u);
    EXPECT_EQ(result.image.bytesWritten, fs::file_size(request.outputPath));
    EXPECT_EQ(result.database, Written::Yes);
    EXPECT_EQ(result.rememberedList, Written::Yes);
    EXPECT_TRUE(result.image.missing.empty());
    EXPECT_EQ(readRememberedList(request.configPath),
              (std::vector<std::string>{joinPath(*folder, "a.smc"), joinPath(*folder, "b.smc"),
                                        joinPath(*folder, "c.smc")}));
    SettingsDatabase saved;
    ASSERT_TRUE(saved.Load(request.databasePath));
    EXPECT_EQ(saved.size(), 3u);

    // Without remember the list stays as it is.
    const std::string ini = readFileText(request.configPath);
    request.remember = false;
    result = build();
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.rememberedList, Written::NotTried);
    EXPECT_EQ(readFileText(request.configPath), ini);
}

TEST_F(BuildTest, AFailedImageLeavesTheRememberedListAsItWas) {
    const std::string ini = "[romlist]\ncount=1\n0=/old/game.smc\n";
    writeFile(request.configPath, ini);
    addGame("a.smc", 300000);
    request.remember = true;

#ifndef _WIN32
    // Written in part: the settings of the run are kept, the list is not touched.
    {
        test::FileSizeLimit limit(65536);
        ASSERT_TRUE(limit.ok());
        BuildResult result = build();
        EXPECT_EQ(result.image.status, ImageStatus::WriteFailed);
        EXPECT_EQ(result.image.failure.path, request.outputPath);
        EXPECT_EQ(result.image.failure.reason, std::strerror(EFBIG));
        EXPECT_EQ(result.database, Written::Yes);
        EXPECT_EQ(result.rememberedList, Written::NotTried);
    }
    EXPECT_FALSE(fs::exists(request.outputPath));
    EXPECT_EQ(readFileText(request.configPath), ini);
    fs::remove(request.databasePath);
#endif

    // Not even created: nothing of the run is written.
    request.outputPath = dir.file("no/such/folder/out.gba");
    BuildResult result = build();
    EXPECT_EQ(result.image.status, ImageStatus::CannotOpenOutput);
    EXPECT_EQ(result.image.failure.reason, std::strerror(ENOENT));
    EXPECT_EQ(result.database, Written::NotTried);
    EXPECT_FALSE(fs::exists(request.databasePath));
    EXPECT_EQ(readFileText(request.configPath), ini);

    // No game could be read.
    request.outputPath = dir.file("Faldrane.GBA");
    fs::remove(dir.file("roms/a.smc"));
    result = build();
    EXPECT_EQ(result.image.status, ImageStatus::NoGameReadable);
    EXPECT_EQ(result.rememberedList, Written::NotTried);
    EXPECT_EQ(readFileText(request.configPath), ini);
}

TEST_F(BuildTest, MissingPiecesAreListed) {
    addGame("a.smc");
    request.image.pieces.fontBin = {};
    BuildResult result = build();
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.image.missing, std::vector<Piece>{Piece::FontBin});
}

TEST_F(BuildTest, AnOutputThatIsAnInputOrAnOwnFileIsRefused) {
    addGame("a.smc");
    addGame("b.smc");
    writeFile(request.databasePath, "");
    writeFile(dir.file("background.bin"), "override");
    struct Case {
        std::string output, clash;
    };
    std::vector<Case> cases = {
        {dir.file("roms/a.smc"), joinPath(*folder, "a.smc")},
        {dir.file("roms/../roms/./b.smc"), joinPath(*folder, "b.smc")},
        {dir.file("faldrane.dat"), request.databasePath},
        {dir.file("faldrane.ini"), request.configPath},           // not there yet
        {dir.file("font.pal"), dir.file("font.pal")},             // an override not there
        {dir.file("background.bin"), dir.file("background.bin")}, // one that is
        {dir.file("faldrane_debug.bin"), dir.file("faldrane_debug.bin")},
    };
#ifndef _WIN32
    fs::create_symlink(dir.file("roms/b.smc"), dir.file("link.smc"));
    fs::create_hard_link(dir.file("roms/a.smc"), dir.file("hard.smc"));
    fs::create_symlink(dir.file("faldrane.ini"), dir.file("dangling.gba"));
    fs::create_directory_symlink(dir.path(), dir.file("here"));
    cases.push_back({dir.file("link.smc"), joinPath(*folder, "b.smc")});
    cases.push_back({dir.file("hard.smc"), joinPath(*folder, "a.smc")});
    cases.push_back({dir.file("here/roms/a.smc"), joinPath(*folder, "a.smc")});
    cases.push_back({dir.file("dangling.gba"), request.configPath}); // a link to a file not there
    cases.push_back({dir.file("here/font.pal"), dir.file("font.pal")});
#endif
    request.remember = true;
    const auto before = files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        request.outputPath = c.output;
        BuildResult result = build();
        EXPECT_EQ(result.image.status, ImageStatus::OutputRefused);
        EXPECT_EQ(result.image.failure.path, c.clash);
        EXPECT_EQ(result.database, Written::NotTried);
        EXPECT_EQ(result.rememberedList, Written::NotTried);
        EXPECT_EQ(files(), before);
    }
    // Beside them, any other name is fine.
    request.outputPath = dir.file("out.gba");
    EXPECT_TRUE(build().complete());
}

// Games made as the image is written: a source that stops at a game leaves every file as it was,
// and one that gives the bytes it read has them written as they are.
class StoppingGames : public BuildGames {
  public:
    StoppingGames(std::vector<const GameEntry*> entries, size_t stopAt, std::vector<uint8_t> data)
        : m_entries(std::move(entries)), m_stopAt(stopAt), m_data(std::move(data)) {}
    size_t count() const override { return m_entries.size(); }
    uint64_t estimate() const override { return 0; }
    uint64_t bytes() const override { return 0; }
    void addFiles(std::vector<ReadFile>&) const override {}
    const GameEntry* game(size_t index, std::span<const uint8_t>& data) override {
        asked.push_back(index);
        if (index == m_stopAt) return nullptr;
        data = m_data;
        return m_entries[index];
    }
    std::vector<size_t> asked;

  private:
    std::vector<const GameEntry*> m_entries;
    size_t m_stopAt;
    std::vector<uint8_t> m_data;
};

TEST_F(BuildTest, GamesMadeAsTheImageIsWrittenMayStopItOrGiveTheirBytes) {
    writeFile(request.configPath, "[config]\nsavelist=1\n");
    addGame("a.smc");
    addGame("b.smc");
    addGame("c.smc");
    request.remember = true;
    const auto before = files();
    StoppingGames stopping(listed, 1, {});
    BuildResult result = buildImage(request, stopping);
    EXPECT_EQ(result.image.status, ImageStatus::Stopped);
    EXPECT_EQ(stopping.asked, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(result.database, Written::NotTried);
    EXPECT_EQ(files(), before);

    // Bytes read already are written in place of the file's, which is not opened again.
    const std::vector<uint8_t> read(300, 'R');
    fs::remove(dir.file("roms/a.smc"));
    StoppingGames given({listed[0]}, 99, read);
    result = buildImage(request, given);
    ASSERT_TRUE(result.complete());
    const std::vector<uint8_t> image = test::readFileBytes(request.outputPath);
    ASSERT_EQ(image.size(), 8 + 4 * 8 + 4 + 64 + 300);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), image.end() - 300));
}

// Each game that keeps saves gets a slice of the 32 KiB of save memory, in image order, of the size
// its internal header declares; a slice that no longer fits starts again at 0, and the build names
// the games that then share.
TEST_F(BuildTest, GamesThatShareSaveMemoryAreNamed) {
    addSavingGame("lo32.smc", 0x8000, INTERNAL_BLOCK_LOROM, 0x20, 5); // 32 KiB: all of it
    addSavingGame("hi8.smc", 0x10000, INTERNAL_BLOCK_HIROM, 0x21, 3); // 8 KiB at 0: shares
    addGame("none.smc");                                              // no saves, no slice
    addSavingGame("undeclared.smc", 0x8000, INTERNAL_BLOCK_LOROM, 0x20, 0);
    entries.back()->settings.flags |= FLAG_SRAM; // declares none: 8 KiB
    addSavingGame("off.smc", 0x8000, INTERNAL_BLOCK_LOROM, 0x20, 3);
    entries.back()->settings.flags &= ~FLAG_SRAM; // declares 8 KiB but keeps no saves
    entries[0]->settings.setTitle("Lo 32");
    entries[1]->settings.setTitle("Hi 8");
    entries[3]->settings.setTitle("Undeclared");
    ASSERT_EQ(entries[1]->settings.flags & (FLAG_MODE21 | FLAG_SRAM), FLAG_MODE21 | FLAG_SRAM);
    BuildResult result = build();
    ASSERT_TRUE(result.complete());
    ASSERT_EQ(result.sharedSaves.size(), 2u);
    EXPECT_EQ(result.sharedSaves[0].entry, 1u);
    EXPECT_EQ(result.sharedSaves[0].with, std::vector<size_t>{0});
    EXPECT_EQ(result.sharedSaves[1].entry, 3u);
    EXPECT_EQ(result.sharedSaves[1].with, (std::vector<size_t>{0, 1}));
    EXPECT_EQ(
        sharedSaveLines(result),
        (std::vector<std::string>{"\"Hi 8\" shares save memory with \"Lo 32\": the 32 KiB are full.",
                                  "\"Undeclared\" shares save memory with \"Lo 32\" and \"Hi 8\": the 32 KiB "
                                  "are full."}));

    // The bytes the image holds count: a patch that makes the first game's save RAM 8 KiB frees
    // room for the two others.
    entries[0]->settings.patchText = std::make_shared<std::string>("|7FD8=03\n");
    result = build();
    ASSERT_TRUE(result.complete());
    EXPECT_TRUE(result.sharedSaves.empty());
}

// The ExHiROM header of a Mode 21 game larger than 4 MiB declares its save RAM; without Mode 21
// the LoROM one does.
TEST_F(BuildTest, AnExHiRomGameDeclaresItsSaveRamInItsOwnHeader) {
    addSavingGame("ex.smc", 0x600000, INTERNAL_BLOCK_EXHIROM, 0x25, 5); // 32 KiB
    addSavingGame("second.smc", 0x8000, INTERNAL_BLOCK_LOROM, 0x20, 1); // 2 KiB: shares
    ASSERT_EQ(entries[0]->settings.flags, FLAG_MODE21 | FLAG_SRAM);
    BuildResult result = build();
    ASSERT_TRUE(result.complete());
    ASSERT_EQ(result.sharedSaves.size(), 1u);
    EXPECT_EQ(result.sharedSaves[0].entry, 1u);

    entries[0]->settings.flags = FLAG_SRAM; // as LoROM: its LoROM place declares nothing, 8 KiB
    result = build();
    ASSERT_TRUE(result.complete());
    EXPECT_TRUE(result.sharedSaves.empty());
}

// The slices as the emulator image lays them out, from the sizes alone.
TEST(SharedSaves, SlicesFollowOneAnotherAndTheOnesThatDoNotFitStartAtZero) {
    struct Case {
        const char* name;
        std::vector<uint32_t> sizes; // in KiB
        std::vector<std::pair<size_t, std::vector<size_t>>> shared;
    };
    const Case cases[] = {
        {"all fit", {8, 16, 2, 2, 4}, {}},
        {"exactly full", {16, 16}, {}},
        {"one too many", {16, 16, 2}, {{2, {0}}}},
        {"a large one at 0, a small one after it still fits", {8, 16, 16, 8}, {{2, {0, 1}}}},
        {"two that do not fit share with each other too", {32, 8, 8}, {{1, {0}}, {2, {0, 1}}}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<SavingGame> games;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            games.push_back({i, c.sizes[i] * 1024});
        std::vector<std::pair<size_t, std::vector<size_t>>> shared;
        for (const SharedSave& save : sharedSaves(games))
            shared.emplace_back(save.entry, save.with);
        EXPECT_EQ(shared, c.shared) << c.name;
    }
}

#ifndef _WIN32
TEST_F(BuildTest, OutOfMemoryIsAResultAndWritesNothing) {
    writeFile(request.configPath, "[config]\nsavelist=1\n");
    addGame("a.smc", 300);
    addGame("big.smc", 24 << 20);
    // A patched game's data must be held in memory; unpatched ones may be copied without.
    entries.back()->settings.patchText = std::make_shared<std::string>("|0=AA\n");
    writeFile(request.outputPath, "earlier image");
    request.remember = true;
    const auto before = files();
    BuildResult result;
    {
        test::MemoryLimit limit(8 << 20); // less than the big ROM's data
        if (!limit.ok()) GTEST_SKIP() << "no address space limit here";
        result = build();
    }
    EXPECT_EQ(result.image.status, ImageStatus::OutOfMemory);
    EXPECT_EQ(result.database, Written::NotTried);
    EXPECT_EQ(result.rememberedList, Written::NotTried);
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(files(), before);
}
#endif

} // namespace
} // namespace faldrane
