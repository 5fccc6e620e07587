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
    void addGame(const std::string& name, size_t size = 300) {
        const std::string path = dir.file("roms/" + name);
        writeFile(path, std::vector<uint8_t>(std::min<size_t>(size, 4096), static_cast<uint8_t>(name[0])));
        fs::resize_file(path, size);
        std::optional<GameEntry> entry = makeGameEntry(folder, name, database);
        ASSERT_TRUE(entry);
        entries.push_back(std::make_unique<GameEntry>(std::move(*entry)));
        listed.push_back(entries.back().get());
    }

    BuildResult build() {
        ListedGames games(listed);
        return buildImage(request, games);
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
        EXPECT_EQ(result.image.path, request.outputPath);
        EXPECT_EQ(result.image.reason, std::strerror(EFBIG));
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
    EXPECT_EQ(result.image.reason, std::strerror(ENOENT));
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
        EXPECT_EQ(result.image.path, c.clash);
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
