// Which files are taken as ROMs, the ROMs the paths a user names stand for, and their reading.
#include "app/intake.h"

#include "core/path_text.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace faldrane {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

std::vector<std::string> pathsOf(const Intake& intake) {
    std::vector<std::string> paths;
    for (const IntakeRom& rom : intake.roms())
        paths.push_back(rom.path);
    return paths;
}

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

TEST(Intake, FilesNamedThemselvesAreRefusedByTheirNameAndSize) {
    TempFolder dir("intake");
    test::writeFile(dir.file("empty.smc"), std::string_view());
    test::writeFile(dir.file("game.smc"), std::string(1024, 'x'));
    test::writeFile(dir.file("notes.txt"), std::string(10, 'x'));
    Intake intake({dir.file("empty.smc"), dir.file("game.smc"), dir.file("notes.txt"), dir.file("missing.txt")},
                  {});
    // Something that cannot be looked at is left to reading it.
    EXPECT_EQ(pathsOf(intake), (std::vector<std::string>{dir.file("game.smc"), dir.file("missing.txt")}));
    EXPECT_EQ(intake.roms()[0].size, 1024u);
    EXPECT_EQ(intake.roms()[1].size, std::nullopt);
    ASSERT_EQ(intake.refused().size(), 2u);
    EXPECT_EQ(intake.refused()[0].kind, IntakeRefusal::Kind::NotRom);
    EXPECT_EQ(intake.refused()[0].given, 0u);
    EXPECT_EQ(intake.refused()[0].path, dir.file("empty.smc"));
    EXPECT_EQ(intake.refused()[0].reason, "empty file");
    EXPECT_EQ(intake.refused()[1].given, 2u);
    EXPECT_EQ(intake.refused()[1].reason, "text file");
}

TEST(Intake, FoldersGiveTheirRomsRecursivelyInNameOrder) {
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

    Intake intake({dir.file("single.smc"), roms.string(), dir.file("notes.txt"), (roms / "empty").string()}, {});
    std::vector<std::string> want = {
        dir.file("single.smc"),
        (roms / "A folder" / "x.smc").string(),
        (roms / "Alpha.sfc").string(),
        (roms / "b Folder" / "B.swc").string(),
        (roms / "b Folder" / "deeper" / "c.fig").string(),
        (roms / "beta.SMC").string(),
        (roms / "zeta.smc").string(),
    };
    EXPECT_EQ(pathsOf(intake), want);
    EXPECT_EQ(intake.roms()[1].size, 1024u); // the size the walk found
    // A file named itself that is not a ROM, and a folder without ROMs, are refused.
    ASSERT_EQ(intake.refused().size(), 2u);
    EXPECT_EQ(intake.refused()[0].kind, IntakeRefusal::Kind::NotRom);
    EXPECT_EQ(intake.refused()[0].path, dir.file("notes.txt"));
    EXPECT_EQ(intake.refused()[1].kind, IntakeRefusal::Kind::NoRoms);
    EXPECT_EQ(intake.refused()[1].given, 3u);
    EXPECT_EQ(intake.refused()[1].reason, "a folder without SNES ROMs");
}

// A ROM deep in a folder, its path past the 260 characters of Windows' MAX_PATH: the walk
// either takes it or names what it could not read, never leaves it out without a word.
TEST(Intake, AFileTheWalkCannotReachIsNamedNotLeftOut) {
    TempFolder dir("intake");
    fs::path deep = dir.path() / "roms";
    while (deep.string().size() < 300)
        deep /= "a long folder name";
    std::error_code ec;
    fs::create_directories(deep, ec);
    if (ec) GTEST_SKIP() << "this system makes no folder that deep: " << ec.message();
    test::writeFile((deep / "deep.smc").string(), std::string(1024, 'r'));
    Intake intake({(dir.path() / "roms").string()}, {});
    if (intake.roms().empty()) {
        ASSERT_FALSE(intake.refused().empty());
        EXPECT_EQ(intake.refused()[0].kind, IntakeRefusal::Kind::Unreadable);
        EXPECT_EQ(intake.refused()[0].reason.rfind((dir.path() / "roms" / "a long folder name").string(), 0), 0u)
            << intake.refused()[0].reason;
    } else {
        EXPECT_EQ(pathsOf(intake), std::vector<std::string>{(deep / "deep.smc").string()});
        EXPECT_TRUE(intake.refused().empty()) << intake.refused()[0].reason;
    }
    fs::remove_all(dir.path() / "roms", ec);
}

// Each ROM read on the threads gives its scan, or the reason it gives none, named as listed;
// with absolute names the entry is named from the root.
TEST(Intake, ReadsEachRomInOrderWithItsReasonWhenItGivesNone) {
    TempFolder dir("intake");
    test::writeFile(dir.file("a.smc"), std::string(32768, 'a'));
    fs::create_directory(dir.path() / "folder.smc");
    std::vector<IntakeRom> roms = {{dir.file("a.smc"), 32768, {}},
                                   {dir.file("missing.smc"), {}, {}},
                                   {dir.file("folder.smc") + kPathSeparator, {}, {}}};
    for (unsigned threads : {0u, 3u}) {
        IntakeOptions options;
        options.threads = threads;
        Intake intake(roms, options);
        ScanResult a = intake.take(0);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->entry.path(), dir.file("a.smc"));
        EXPECT_EQ(a->entry.settings.romSize, 32768u);
        ScanResult missing = intake.take(1);
        EXPECT_FALSE(missing);
        EXPECT_EQ(missing.failure, ScanResult::Failure::CannotOpen);
        EXPECT_EQ(missing.reason, "No such file or directory");
        ScanResult folder = intake.take(2);
        EXPECT_EQ(folder.failure, ScanResult::Failure::CannotOpen);
        EXPECT_EQ(folder.reason, "is a folder");
        EXPECT_FALSE(intake.take(0)); // each once
    }
#ifndef _WIN32
    IntakeOptions absolute;
    absolute.absoluteNames = true;
    const std::string here = currentFolder();
    fs::current_path(dir.path());
    Intake named(std::vector<IntakeRom>{{"./folder.smc/../a.smc", {}, {}}}, absolute);
    ScanResult scan = named.take(0);
    fs::current_path(here);
    ASSERT_TRUE(scan);
    EXPECT_EQ(*scan->entry.folder, dir.str());
    EXPECT_EQ(scan->entry.fileName, "a.smc");
#endif
}

} // namespace
} // namespace faldrane
