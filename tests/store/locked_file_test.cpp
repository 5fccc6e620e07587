// The lock of a file the program saves: its lock file is never followed through a link nor taken
// when it is no regular file, and an update that cannot have its lock writes nothing.
#include "store/locked_file.h"
#include "store/settings_database.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace faldrane {
namespace {

namespace fs = std::filesystem;
using test::readFileText;
using test::TempFolder;
using test::writeFile;

std::optional<std::string> appendLine(std::optional<std::string_view> text) {
    return std::string(text.value_or("")) + "00000001|New|0|0|0|0|0|0\n";
}

TEST(FileLock, ALockPathThatIsNoRegularFileIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(const TempFolder&)> make; // puts something at "faldrane.dat.lock"
        std::string reason;
    };
    std::vector<Case> cases = {
        {"folder", [](const TempFolder& d) { fs::create_directory(d.path() / "faldrane.dat.lock"); },
         "its lock faldrane.dat.lock is a folder, not a regular file"},
    };
#ifndef _WIN32
    cases.push_back(
        {"link to a file not there",
         [](const TempFolder& d) { fs::create_symlink("victim", d.path() / "faldrane.dat.lock"); },
         "its lock faldrane.dat.lock is a symbolic link, not a regular file"});
    cases.push_back({"link to a file",
                     [](const TempFolder& d) {
                         writeFile(d.file("victim"), std::string_view("untouched"));
                         fs::create_symlink("victim", d.path() / "faldrane.dat.lock");
                     },
                     "its lock faldrane.dat.lock is a symbolic link, not a regular file"});
    cases.push_back({"FIFO", [](const TempFolder& d) { ::mkfifo(d.file("faldrane.dat.lock").c_str(), 0644); },
                     "its lock faldrane.dat.lock is a FIFO, not a regular file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::string path = dir.file("faldrane.dat");
        writeFile(path, std::string_view("00000002|Old|0|0|0|0|0|0\n"));
        c.make(dir);
        const std::vector<std::string> before = dir.listing();
        FileLock lock(path);
        EXPECT_FALSE(lock.held());
        EXPECT_EQ(lock.error(), c.reason);
        FileUpdate update = updateFileLocked(path, appendLine, false);
        EXPECT_EQ(update.status, FileUpdate::Status::WriteFailed);
        EXPECT_EQ(update.reason, c.reason);
        // The save of the database says the same.
        SettingsDatabase database;
        ASSERT_TRUE(database.Load(path));
        database.Store(GameSettings{});
        DatabaseSave saved = database.Save(path);
        EXPECT_EQ(saved.status, DatabaseSave::Status::WriteFailed);
        EXPECT_EQ(saved.reason, c.reason);
        EXPECT_EQ(readFileText(path), "00000002|Old|0|0|0|0|0|0\n");
        EXPECT_EQ(dir.listing(), before);
        if (dir.has("victim")) {
            EXPECT_EQ(readFileText(dir.file("victim")), "untouched");
        }
    }
}

// A lock another program holds is waited for, a bounded time, and then the update says so.
TEST(FileLock, ALockHeldElsewhereIsWaitedForABoundedTime) {
    TempFolder dir;
    const std::string path = dir.file("faldrane.ini");
    FileLock first(path);
    ASSERT_TRUE(first.held()) << first.error();
    FileLock second(path, std::chrono::milliseconds(50));
    EXPECT_FALSE(second.held());
    EXPECT_EQ(second.error(), "its lock faldrane.ini.lock stayed held by another program for 1 s");
    EXPECT_FALSE(dir.has("faldrane.ini"));
}

} // namespace
} // namespace faldrane
