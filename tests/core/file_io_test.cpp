/*
 * Exercises the file layer against real files in temporary folders: opening, splitting and joining
 * paths, 64-bit lengths, and AtomicFile. An AtomicFile is opened, written and then committed; its
 * data goes to a temporary file beside the target, and the target changes only at the commit. The
 * tests therefore look at two things after each run, the target's bytes and the folder's listing,
 * so that both a damaged target and a leftover temporary file show up. Failures are provoked
 * through missing or read-only folders, a folder in the target's place and a file size limit.
 */
#include "core/file_io.h"

#include "test_support.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace faldrane {
namespace {

using test::TempFolder;

TEST(OpenRegularFile, OnlyRegularFilesOpen) {
    TempFolder dir;
    test::writeFile(dir.file("rom.smc"), std::string_view("abc"));
    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_TRUE(openRegularFile(dir.file("rom.smc")));
    EXPECT_FALSE(openRegularFile(dir.file("folder")));
    EXPECT_FALSE(openRegularFile(dir.file("missing.smc")));
    // An empty path is refused like a missing file.
    EXPECT_FALSE(openRegularFile(""));
#ifndef _WIN32
    EXPECT_FALSE(openRegularFile("/dev/null"));
    // A FIFO with no writer must be refused without blocking.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(openRegularFile(dir.file("fifo")));
#endif
}

TEST(OpenRegularFile, ReadsBinary) {
    TempFolder dir;
    // Text mode on Windows would drop the carriage return and stop at 0x1A, so only a binary open
    // gives back all six bytes.
    std::vector<uint8_t> bytes = {'a', '\r', '\n', 0, 0x1A, 'b'};
    test::writeFile(dir.file("bin"), bytes);
    FilePtr file = openRegularFile(dir.file("bin"));
    ASSERT_TRUE(file);
    uint8_t got[16] = {};
    EXPECT_EQ(std::fread(got, 1, sizeof got, file.get()), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got));
}

TEST(JoinPath, FolderSeparatorName) {
    EXPECT_EQ(joinPath("a", "b.smc"), std::string("a") + kPathSeparator + "b.smc");
    // An empty folder still gets its separator, so the result is a path from the root and not a
    // bare name. splitPath undoes this below: the root's file has "" as its folder.
    EXPECT_EQ(joinPath("", "b"), std::string(1, kPathSeparator) + "b");
}

TEST(SplitPath, AtTheLastSeparator) {
    const std::string s(1, kPathSeparator);
    // Only the last separator splits, and it belongs to neither part: the folder keeps its inner
    // separators and has none at its end.
    auto parts = splitPath("roms" + s + "snes" + s + "game.smc");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, "roms" + s + "snes");
    EXPECT_EQ(parts->second, "game.smc");
    parts = splitPath(s + "game.smc");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, "");
    EXPECT_EQ(parts->second, "game.smc");
    parts = splitPath("folder" + s);
    // A path ending in a separator does split, into the folder and an empty name. Only text
    // without any separator gives no result.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->second, "");
    EXPECT_FALSE(splitPath("game.smc"));
    EXPECT_FALSE(splitPath(""));
#ifdef _WIN32
    // Windows takes both kinds of slash, so the later '/' is the one that splits and the backslash
    // stays in the folder.
    parts = splitPath("C:\\roms/game.smc");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->first, "C:\\roms");
#endif
}

TEST(FileLength, SixtyFourBitLengthAndSeek) {
    TempFolder dir;
    const std::string path = dir.file("sparse");
    const uint64_t length = (uint64_t{5} << 30) + 1; // past every 32-bit offset
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        // Seeking past the end and writing one byte makes a file of 5 GiB + 1 bytes without
        // writing what lies between.
        ASSERT_TRUE(seekTo(f, length - 1));
        ASSERT_EQ(std::fputc('Z', f), 'Z');
        ASSERT_EQ(std::fclose(f), 0);
    }
    FilePtr file = openRegularFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(fileLength(file.get()), length);
    // An offset cut to 32 bits would land at 1 GiB and read a zero. Reading 'Z' and then EOF shows
    // that both the position and the length are right.
    ASSERT_TRUE(seekTo(file.get(), length - 1));
    EXPECT_EQ(std::fgetc(file.get()), 'Z');
    EXPECT_EQ(std::fgetc(file.get()), EOF);
}

TEST(AtomicFile, CommitReplacesTheTarget) {
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    test::writeFile(target, std::string_view("old contents"));
    {
        AtomicFile out(target);
        ASSERT_TRUE(out.open());
        EXPECT_TRUE(out.write("new", 3));
        // A write of no bytes counts as a success and must not spoil the commit.
        EXPECT_TRUE(out.write("", 0));
        // Until the commit, the old file is whole.
        EXPECT_EQ(test::readFileBytes(target),
                  std::vector<uint8_t>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
        // The target and the temporary file, which lives in the same folder, so the commit can
        // rename it without crossing file systems.
        EXPECT_EQ(dir.listing().size(), 2u);
        EXPECT_TRUE(out.commit(true));
        EXPECT_FALSE(out.commit(true)); // once only
    }
    EXPECT_EQ(test::readFileBytes(target), std::vector<uint8_t>({'n', 'e', 'w'}));
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}

TEST(AtomicFile, CreatesANewTarget) {
    TempFolder dir;
    AtomicFile out(dir.file("new.bin"));
    ASSERT_TRUE(out.open());
    EXPECT_TRUE(out.write("x", 1));
    EXPECT_TRUE(out.commit(false));
    EXPECT_EQ(test::readFileBytes(dir.file("new.bin")), std::vector<uint8_t>({'x'}));
}

// Leaving the block without a commit must drop the temporary file, so a caller can return early on
// an error and leave the target as it was.
TEST(AtomicFile, WithoutCommitNothingChanges) {
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    test::writeFile(target, std::string_view("keep"));
    {
        AtomicFile out(target);
        ASSERT_TRUE(out.open());
        EXPECT_TRUE(out.write("partial", 7));
    }
    EXPECT_EQ(test::readFileBytes(target), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}

TEST(AtomicFile, TwoWritersUseTwoTemporaryFiles) {
    TempFolder dir;
    // Both aim at one target. With a shared temporary file their bytes would mix, or the first
    // commit would take the file away from the second.
    AtomicFile a(dir.file("out.bin")), b(dir.file("out.bin"));
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    EXPECT_TRUE(a.write("a", 1));
    EXPECT_TRUE(b.write("bb", 2));
    // Two temporary files and no target yet.
    EXPECT_EQ(dir.listing().size(), 2u);
    EXPECT_TRUE(a.commit(false));
    EXPECT_TRUE(b.commit(false));
    // The later commit wins whole: "bb" replaces "a".
    EXPECT_EQ(test::readFileBytes(dir.file("out.bin")), std::vector<uint8_t>({'b', 'b'}));
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}

TEST(AtomicFile, MissingFolderCannotOpen) {
    TempFolder dir;
    AtomicFile out(dir.file("missing") + kPathSeparator + "out.bin");
    EXPECT_FALSE(out.open());
    // After a failed open, write and commit fail too, so a caller may test the commit alone.
    EXPECT_FALSE(out.write("x", 1));
    EXPECT_FALSE(out.commit(false));
}

TEST(AtomicFile, FailedRenameLeavesNoTemporaryFile) {
    TempFolder dir;
    // A folder in the target's place cannot be replaced by a file.
    std::filesystem::create_directory(dir.path() / "out.bin");
    // The folder is given contents, so that no system can replace it as it might an empty one.
    test::writeFile(dir.file("out.bin") + kPathSeparator + "inside", std::string_view("x"));
    {
        AtomicFile out(dir.file("out.bin"));
        ASSERT_TRUE(out.open());
        EXPECT_TRUE(out.write("data", 4));
        // Here open and write succeed and the rename is what fails. The temporary file still has
        // to go.
        EXPECT_FALSE(out.commit(false));
    }
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "out.bin"));
}

#ifndef _WIN32
TEST(AtomicFile, ReadOnlyFolderCannotOpen) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    test::writeFile(target, std::string_view("keep"));
    // Mode 0500 allows reading and entering the folder but no new files, so the temporary file
    // cannot be made. The open fails even though the target itself could be written.
    ASSERT_EQ(::chmod(dir.str().c_str(), 0500), 0);
    AtomicFile out(target);
    EXPECT_FALSE(out.open());
    ::chmod(dir.str().c_str(), 0700);
    EXPECT_EQ(test::readFileBytes(target), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
}
#endif

#ifndef _WIN32
TEST(AtomicFile, FailedWriteKeepsTheEarlierFile) {
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    test::writeFile(target, std::string_view("keep"));
    std::vector<uint8_t> big(256 * 1024, 0xAB);
    {
        AtomicFile out(target);
        ASSERT_TRUE(out.open());
        bool committed = true;
        {
            test::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.ok());
            // The result is not checked: 256 KiB exceeds the 4096-byte limit, but buffering may
            // delay the error. Whether it shows here or later, the commit must report it.
            out.write(big.data(), big.size());
            committed = out.commit(false);
        }
        EXPECT_FALSE(committed);
        // The limit's block has ended, yet a write still fails: a finished AtomicFile takes no
        // more data.
        EXPECT_FALSE(out.write("x", 1));
    }
    EXPECT_EQ(test::readFileBytes(target), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}
#endif

} // namespace
} // namespace faldrane
