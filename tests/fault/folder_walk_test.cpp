// A folder named to faldrane-cli stands for every ROM inside it: one inside that cannot be read
// (no permission to read it, a path past the system's limit) stops the build and is named, as an
// unreadable ROM file does, instead of leaving its games out without a word.
#include "support/run_cli.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faldrane::fault {
namespace {

namespace fs = std::filesystem;
using namespace faldrane::test;

void writeRomAt(int folder, const char* name, uint32_t seed) {
    const std::vector<uint8_t> rom = patternBytes(32768, seed);
    int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, rom.data(), rom.size()), static_cast<ssize_t>(rom.size()));
    ::close(fd);
}

TEST(FolderWalk, AnUnreadableFolderInsideStopsTheBuildAndIsNamed) {
    TempFolder dir;
    fs::create_directories(dir / "roms" / "a");
    fs::create_directories(dir / "roms" / "locked");
    for (const char* name : {"roms/one.smc", "roms/a/two.smc", "roms/locked/three.smc", "roms/z.smc"})
        writeFile(dir / name, patternBytes(32768, static_cast<uint32_t>(std::string(name).size())));
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "roms" / "locked", fs::perms(0700)); // for its owner alone
    RunOptions nobody;
    if (::geteuid() == 0)
        nobody.user = kNobody;
    else
        fs::permissions(dir / "roms" / "locked", fs::perms(0));
    CliRun r = runCli(dir.path(), {"build", "--no-remember", "-o", "out.gba", "roms"}, nobody);
    fs::permissions(dir / "roms" / "locked", fs::perms(0755));
    EXPECT_TRUE(r.exitedWith(1)) << r.err;
    EXPECT_EQ(r.err, "faldrane-cli: roms/locked: can't read this folder: Permission denied\n");
    EXPECT_FALSE(fs::exists(dir / "out.gba"));
}

TEST(FolderWalk, AFolderPastThePathLimitStopsTheBuildAndIsNamed) {
    TempFolder dir;
    fs::create_directories(dir / "roms");
    writeFile(dir / "roms" / "top.smc", patternBytes(32768, 9));
    // 3,000 folders deep, past PATH_MAX, made one level at a time relative to the one above.
    int folder = ::open((dir / "roms").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (int level = 0; level < 3000; ++level) {
        ASSERT_EQ(::mkdirat(folder, "d", 0755), 0);
        int next = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        ASSERT_GE(next, 0);
        folder = next;
    }
    writeRomAt(folder, "deep.smc", 10);
    ::close(folder);
    CliRun r = runCli(dir.path(), {"build", "--no-remember", "-o", "out.gba", "roms"});
    EXPECT_TRUE(r.exitedWith(1)) << r.err;
    // Named by its path, past the limit where even its kind cannot be looked up.
    const std::string tail = "/d/d: can't read it: File name too long\n";
    ASSERT_GT(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    EXPECT_EQ(r.err.rfind("faldrane-cli: roms/d/d/d/", 0), 0u);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1); // one message
    EXPECT_FALSE(fs::exists(dir / "out.gba"));
    // std::filesystem cannot remove what lies past PATH_MAX; rm walks it relative to each level.
    EXPECT_EQ(std::system(("rm -rf '" + (dir / "roms" / "d").string() + "'").c_str()), 0);
}

} // namespace
} // namespace faldrane::fault
