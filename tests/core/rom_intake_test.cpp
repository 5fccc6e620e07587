// Which files are taken as ROMs, and the ROM files a folder holds.
#include "core/rom_intake.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace faldrane {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

TEST(NotRomReason, NamesAndSizes) {
    struct Case {
        const char* name;
        uint64_t size;
        std::optional<std::string_view> reason;
    };
    const Case cases[] = {
        {"readme.txt", 100, "text file"},
        {"README.TXT", 100, "text file"}, // any case
        {"cover.Png", 70000, "picture"},
        {"box.jpg", 70000, "picture"},
        {"Game.srm", 8192, "save file"},
        {"scene.nfo", 300, "text file"},
        {"fix.ips", 40, "patch"},
        {"manual.pdf", 900000, "document"},
        {".DS_Store", 6148, "folder settings"},
        {"Games.ZIP", 70000, "zip archive"},
        {"game.smc.txt", 100, "text file"}, // the last extension counts
        {"empty.smc", 0, "empty file"},
        {"empty.txt", 0, "text file"}, // the name is told first
        // 509 to 512 bytes pad to 512, all of it copier header.
        {"header.smc", 509, "nothing behind its copier header"},
        {"header.smc", 512, "nothing behind its copier header"},
        // Taken: ROM extensions, no extension, unknown ones, small test ROMs.
        {"Game.smc", 1048576, std::nullopt},
        {"Game.SFC", 1048576, std::nullopt},
        {"game.txt.smc", 1048576, std::nullopt},
        {"ROM", 256, std::nullopt},
        {"tiny.bin", 1, std::nullopt},
        {"game.unusual", 508, std::nullopt},
        {"header.smc", 513, std::nullopt}, // 516 padded: 4 bytes behind the header
        {"txt", 100, std::nullopt},        // a bare name without a dot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        EXPECT_EQ(notRomReason(c.name, c.size), c.reason);
    }
}

TEST(NotRomReason, FilesOnDiskByTheirSize) {
    TempFolder dir("intake");
    test::writeFile(dir.file("empty.smc"), std::string_view());
    test::writeFile(dir.file("game.smc"), std::string(1024, 'x'));
    EXPECT_EQ(notRomFileReason(dir.file("empty.smc")), "empty file");
    EXPECT_EQ(notRomFileReason(dir.file("game.smc")), std::nullopt);
    // Something that cannot be looked at is left to opening it.
    EXPECT_EQ(notRomFileReason(dir.file("missing.txt")), std::nullopt);
    EXPECT_EQ(notRomFileReason(dir.str()), std::nullopt);
}

TEST(ExpandRomPaths, FoldersGiveTheirRomsRecursivelyInNameOrder) {
    TempFolder dir("intake");
    fs::path roms = dir.path() / "roms";
    fs::create_directories(roms / "b Folder" / "deeper");
    fs::create_directories(roms / "A folder");
    fs::create_directories(roms / "empty");
    auto put = [&](const fs::path& p, size_t size) { test::writeFile(p.string(), std::string(size, 'r')); };
    put(roms / "zeta.smc", 1024);
    put(roms / "Alpha.sfc", 1024);
    put(roms / "beta.SMC", 1024);
    put(roms / "readme.txt", 50);  // not a ROM: skipped without a word
    put(roms / "cover.png", 5000); // likewise
    put(roms / "blank.smc", 0);    // likewise
    put(roms / "b Folder" / "deeper" / "c.fig", 1024);
    put(roms / "b Folder" / "B.swc", 1024);
    put(roms / "A folder" / "x.smc", 1024);
    put(dir.path() / "single.smc", 1024);
    put(dir.path() / "notes.txt", 10);

    std::vector<std::string> got = expandRomPaths(
        {dir.file("single.smc"), roms.string(), dir.file("notes.txt"), (roms / "empty").string()});
    std::vector<std::string> want = {
        dir.file("single.smc"),
        (roms / "A folder" / "x.smc").string(),
        (roms / "Alpha.sfc").string(),
        (roms / "b Folder" / "B.swc").string(),
        (roms / "b Folder" / "deeper" / "c.fig").string(),
        (roms / "beta.SMC").string(),
        (roms / "zeta.smc").string(),
        dir.file("notes.txt"), // a file named itself stays in its place, for the caller to refuse
    };
    EXPECT_EQ(got, want);
    // A missing path is kept for the caller to report.
    EXPECT_EQ(expandRomPaths({dir.file("missing")}), std::vector<std::string>{dir.file("missing")});
}

// What a collection holds besides ROMs and may hold games in: archives that no reader opens,
// named when a folder walk passes over them, and the numbered parts of a split ROM, left out
// wherever they come from; one numbered file alone, and numbers of other stems, stay games.
TEST(ExpandRomPaths, NamesArchivesItPassesOverAndTakesOutSplitParts) {
    TempFolder dir("intake");
    fs::path roms = dir.path() / "roms";
    fs::create_directories(roms / "sub");
    auto put = [&](const fs::path& p) { test::writeFile(p.string(), std::string(1024, 'r')); };
    for (const char* name :
         {"game.smc", "pack.7z", "notes.txt", "Big.1", "big.2", "big.003", "lone.1", "other.2"})
        put(roms / name);
    put(roms / "sub" / "old.RAR");
    put(roms / "sub" / "set.zip"); // no reader here: passed over and named
    put(dir.path() / "named.1");
    put(dir.path() / "named.2");

    std::vector<LeftOutFile> leftOut;
    std::vector<std::string> got =
        expandRomPaths({roms.string(), dir.file("named.1"), dir.file("named.2")}, nullptr, nullptr, &leftOut);
    EXPECT_EQ(got, (std::vector<std::string>{(roms / "game.smc").string(), (roms / "lone.1").string(),
                                             (roms / "other.2").string()}));
    std::vector<std::pair<std::string, std::string>> named;
    for (const LeftOutFile& file : leftOut)
        named.emplace_back(file.path, std::string(file.reason));
    const std::vector<std::pair<std::string, std::string>> want = {
        {(roms / "pack.7z").string(), "7-Zip archive"},
        {(roms / "sub" / "old.RAR").string(), "RAR archive"},
        {(roms / "sub" / "set.zip").string(), "zip archive"},
        {(roms / "big.003").string(), "part of a split ROM"}, // in the walk's name order
        {(roms / "Big.1").string(), "part of a split ROM"},
        {(roms / "big.2").string(), "part of a split ROM"},
        {dir.file("named.1"), "part of a split ROM"},
        {dir.file("named.2"), "part of a split ROM"},
    };
    EXPECT_EQ(named, want);
}

// A ROM deep in a folder, its path past the 260 characters of Windows' MAX_PATH: the walk
// either takes it or names what it could not read, never leaves it out without a word.
TEST(ExpandRomPaths, AFileTheWalkCannotReachIsNamedNotLeftOut) {
    TempFolder dir("intake");
    fs::path deep = dir.path() / "roms";
    while (deep.string().size() < 300)
        deep /= "a long folder name";
    std::error_code ec;
    fs::create_directories(deep, ec);
    if (ec) GTEST_SKIP() << "this system makes no folder that deep: " << ec.message();
    test::writeFile((deep / "deep.smc").string(), std::string(1024, 'r'));
    std::vector<std::string> failures;
    std::vector<std::string> got = expandRomPaths({(dir.path() / "roms").string()}, nullptr, &failures);
    if (got.empty()) {
        ASSERT_FALSE(failures.empty());
        EXPECT_EQ(failures[0].rfind((dir.path() / "roms" / "a long folder name").string(), 0), 0u)
            << failures[0];
    } else {
        EXPECT_EQ(got, std::vector<std::string>{(deep / "deep.smc").string()});
        EXPECT_TRUE(failures.empty()) << failures[0];
    }
    fs::remove_all(dir.path() / "roms", ec);
}

} // namespace
} // namespace faldrane
