// The one rule of every file a command writes: never over an input, one of the program's own
// files or a ROM; and the rule means the file the writer would write.
#include "app/output_check.h"

#include "core/atomic_file.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace faldrane {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::writeFile;

TEST(OutputCheck, OwnFilesAreTheDatabaseTheIniTheirLocksAndTheOverridePieces) {
    TempFolder dir;
    const std::vector<std::string> own = ownFiles(dir.str());
    std::vector<std::string> names;
    for (const std::string& file : own)
        names.push_back(fs::path(file).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"faldrane.dat", "faldrane.dat.lock", "faldrane.ini",
                                               "faldrane.ini.lock", "faldrane_debug.bin", "background.bin",
                                               "background.pal", "font.bin", "font.pal"}));
    EXPECT_EQ(ownFiles(dir.str(), {"font.bin", "font.pal"}).size(), own.size() - 2);
}

TEST(OutputCheck, RefusesInputsOwnFilesAndRoms) {
    TempFolder dir;
    writeFile(dir.file("block.bin"), std::string_view("block"));
    writeFile(dir.file("faldrane.dat"), std::string_view("1|x|0|0|0|0|0|0\n"));
    writeFile(dir.file("Game.SMC"), std::string_view("a ROM"));
    writeFile(dir.file("set.zip"), std::string_view("PK"));
    writeFile(dir.file("picture.png"), std::string_view("an old picture"));
    const std::vector<std::string> inputs = {dir.file("block.bin")};
    const std::vector<std::string> own = ownFiles(dir.str());
    struct Case {
        std::string output;
        std::optional<OutputConflict::Kind> kind;
        std::string path;
    };
    const Case cases[] = {
        {dir.file("block.bin"), OutputConflict::Kind::Input, dir.file("block.bin")},
        {dir.file("faldrane.dat"), OutputConflict::Kind::OwnFile, dir.file("faldrane.dat")},
        {dir.file("faldrane.ini"), OutputConflict::Kind::OwnFile, dir.file("faldrane.ini")}, // not there yet
        {dir.file("faldrane.dat.lock"), OutputConflict::Kind::OwnFile, dir.file("faldrane.dat.lock")},
        {dir.file("font.pal"), OutputConflict::Kind::OwnFile, dir.file("font.pal")},
        {dir.file("Game.SMC"), OutputConflict::Kind::Rom, dir.file("Game.SMC")},
        {dir.file("set.zip"), OutputConflict::Kind::Rom, dir.file("set.zip")},
        {dir.file("new.smc"), std::nullopt, ""}, // a ROM's name, but no one's file yet
        {dir.file("picture.png"), std::nullopt, ""},
        {dir.file("image.gba"), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::optional<OutputConflict> conflict = outputConflict(c.output, inputs, own);
        ASSERT_EQ(conflict.has_value(), c.kind.has_value());
        if (!conflict) continue;
        EXPECT_EQ(conflict->kind, *c.kind);
        EXPECT_EQ(conflict->path, c.path);
    }
}

#ifndef _WIN32
// Through links the check means exactly the file the writer writes: for each output, the file a
// write of it changes is the one the check names.
TEST(OutputCheck, MeansTheFileTheWriterWrites) {
    TempFolder dir;
    fs::create_directories(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "here");
    fs::create_symlink("faldrane.ini", dir.path() / "real" / "dangling.gba");      // to a file not there
    fs::create_symlink("../real/chain.gba", dir.path() / "real" / "link.gba");     // a chain of two
    fs::create_symlink("../here/faldrane.dat", dir.path() / "real" / "chain.gba"); // through the folder link
    fs::create_symlink(dir.file("here/font.pal"),
                       dir.path() / "absolute.gba"); // absolute, to a file not there
    const std::vector<std::string> own = ownFiles(dir.file("real"));
    for (const std::string& output :
         {dir.file("here/dangling.gba"), dir.file("real/link.gba"), dir.file("absolute.gba")}) {
        SCOPED_TRACE(output);
        for (const char* name : {"faldrane.ini", "faldrane.dat", "font.pal"})
            fs::remove(dir.path() / "real" / name);
        std::optional<OutputConflict> conflict = outputConflict(output, std::vector<std::string>{}, own);
        ASSERT_TRUE(conflict);
        EXPECT_EQ(conflict->kind, OutputConflict::Kind::OwnFile);
        AtomicFile out(output);
        ASSERT_TRUE(out.open() && out.write("x", 1) && out.commit(false));
        EXPECT_TRUE(fs::is_symlink(output));
        EXPECT_TRUE(fs::exists(conflict->path)) << "the check named " << conflict->path;
    }
}
#endif

} // namespace
} // namespace faldrane
