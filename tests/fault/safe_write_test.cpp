// The real faldrane-cli writing the files a user owns: links, devices, modes, files it may not
// write, long names, ending signals, temporary files of killed runs, the block pairs of gfx,
// memory running out, standard output that fails, and inputs that are no regular files.
#include "support/run_cli.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace faldrane::fault {
namespace {

namespace fs = std::filesystem;
using namespace faldrane::test;

constexpr size_t kRomSize = 128 * 1024;

const fs::path kGraphics = FALDRANE_GRAPHICS;

#ifdef FALDRANE_HAVE_GFX
#define SKIP_WITHOUT_GFX()
#else
#define SKIP_WITHOUT_GFX() GTEST_SKIP() << "this build has no graphics converter"
#endif

// The writer's temporary files in a folder.
std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : listing(folder))
        if (name.rfind(".fd", 0) == 0) names.push_back(name);
    return names;
}

std::optional<struct stat> linkStatus(const fs::path& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

// A start folder with two ROM files and the image and database of a first build.
class SafeWrite : public ::testing::Test {
  protected:
    void SetUp() override {
        rom1 = (dir / "one.smc").string();
        rom2 = (dir / "two.smc").string();
        writeFile(rom1, patternBytes(kRomSize, 1));
        writeFile(rom2, patternBytes(kRomSize, 2));
        CliRun first = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
        ASSERT_TRUE(first.exitedWith(0)) << first.err;
        image = *readRegularFile(dir / "Faldrane.GBA");
    }

    // Runs as "nobody" when the tests run as the superuser, for whom no permission bits bind;
    // the folder is then opened up so that the folder itself forbids nothing.
    RunOptions unprivileged() {
        RunOptions options;
        if (::geteuid() == 0) {
            options.user = kNobody;
            fs::permissions(dir.path(), fs::perms::all);
        }
        return options;
    }
    // Makes a file one that the unprivileged run may read but not write.
    void forbidWriting(const fs::path& file) {
        fs::permissions(file, ::geteuid() == 0 ? fs::perms(0644) : fs::perms(0444));
    }

    TempFolder dir;
    std::string rom1, rom2;
    std::vector<uint8_t> image;
};

TEST_F(SafeWrite, LinksStayLinksAndTheFilesTheyNameAreReplaced) {
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "image.GBA", "old image");
    fs::create_symlink("real/image.GBA", dir / "link.GBA");
    fs::rename(dir / "faldrane.dat", dir / "real" / "faldrane.dat");
    fs::create_symlink(dir / "real" / "faldrane.dat", dir / "faldrane.dat");

    CliRun build = runCli(dir.path(), {"build", "-o", "link.GBA", rom1, rom2});
    EXPECT_TRUE(build.exitedWith(0)) << build.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.GBA")));
    EXPECT_EQ(readRegularFile(dir / "real" / "image.GBA"), image);
    CliRun set = runCli(dir.path(), {"set", rom1, "--title", "Through A Link"});
    EXPECT_TRUE(set.exitedWith(0)) << set.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "faldrane.dat")));
    std::optional<std::vector<uint8_t>> database = readRegularFile(dir / "real" / "faldrane.dat");
    ASSERT_TRUE(database);
    EXPECT_NE(std::string(database->begin(), database->end()).find("Through A Link"), std::string::npos);
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
    EXPECT_TRUE(temporaryFiles(dir / "real").empty());
}

TEST_F(SafeWrite, DeviceAsOutputIsWrittenInPlace) {
    // The superuser could replace the system's /dev/null: it gets a null device of its own.
    // Anyone else tries the real one, which /dev's permissions protect from a faulty build.
    fs::path device = "/dev/null";
    if (::geteuid() == 0) {
        device = dir / "null";
        if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device here: " << std::strerror(errno);
    }
    fs::create_symlink(device, dir / "to-null.GBA");
    for (const fs::path& output : {device, dir / "to-null.GBA"}) {
        CliRun run = runCli(dir.path(), {"build", "-o", output.string(), rom1, rom2});
        EXPECT_TRUE(run.exitedWith(0)) << output << ": " << run.err;
        std::optional<struct stat> info = linkStatus(device);
        ASSERT_TRUE(info);
        EXPECT_TRUE(S_ISCHR(info->st_mode)) << output << ": the device was replaced";
    }
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
}

TEST_F(SafeWrite, ReplacedFilesKeepTheirModes) {
    fs::permissions(dir / "faldrane.dat", fs::perms(0600));
    fs::permissions(dir / "Faldrane.GBA", fs::perms(0640));
    CliRun build = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom2, rom1});
    ASSERT_TRUE(build.exitedWith(0)) << build.err;
    CliRun set = runCli(dir.path(), {"set", rom1, "--title", "Private"});
    ASSERT_TRUE(set.exitedWith(0)) << set.err;
    EXPECT_EQ(fs::status(dir / "faldrane.dat").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(dir / "Faldrane.GBA").permissions(), fs::perms(0640));
}

TEST_F(SafeWrite, FilesThatMayNotBeWrittenAreNotReplaced) {
    SKIP_WITHOUT_GFX();
    fs::copy_file(kGraphics / "background.png", dir / "picture.png");
    ASSERT_TRUE(runCli(dir.path(), {"gfx", "background", "picture.png"}).exitedWith(0));
    writeFile(dir / "background.bin", "earlier block");
    fs::permissions(dir / "background.bin", fs::perms(0666));
    forbidWriting(dir / "background.pal");
    forbidWriting(dir / "Faldrane.GBA");
    const std::vector<uint8_t> palette = *readRegularFile(dir / "background.pal");
    RunOptions options = unprivileged();

    // The palette may not be written: neither of the pair changes.
    CliRun gfx = runCli(dir.path(), {"gfx", "background", "picture.png"}, options);
    EXPECT_TRUE(gfx.exitedWith(1)) << gfx.err;
    EXPECT_EQ(gfx.err,
              "faldrane-cli: can't write to " + (dir / "background.pal").string() + ": Permission denied\n");
    EXPECT_EQ(readRegularFile(dir / "background.bin"),
              std::vector<uint8_t>(std::string_view("earlier block").begin(),
                                   std::string_view("earlier block").end()));
    EXPECT_EQ(readRegularFile(dir / "background.pal"), palette);

    CliRun build = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom2, rom1}, options);
    EXPECT_TRUE(build.exitedWith(1)) << build.err;
    EXPECT_EQ(build.err, "faldrane-cli: can't write to Faldrane.GBA: Permission denied\n");
    EXPECT_EQ(readRegularFile(dir / "Faldrane.GBA"), image);
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
}

TEST_F(SafeWrite, WritableFileInAFolderThatMayNotBeWrittenIsWrittenInPlace) {
    RunOptions options = unprivileged();
    for (const char* name : {"Faldrane.GBA", "faldrane.dat", "faldrane.ini"})
        if (fs::exists(dir / name)) fs::permissions(dir / name, fs::perms(0666));
    fs::permissions(dir.path(), ::geteuid() == 0 ? fs::perms(0755) : fs::perms(0555));
    CliRun build = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom2, rom1}, options);
    fs::permissions(dir.path(), fs::perms(0755));
    EXPECT_TRUE(build.exitedWith(0)) << build.err;
    CliRun again = runCli(dir.path(), {"build", "-o", "other.GBA", rom2, rom1});
    ASSERT_TRUE(again.exitedWith(0)) << again.err;
    EXPECT_EQ(readRegularFile(dir / "Faldrane.GBA"), readRegularFile(dir / "other.GBA"));
    EXPECT_NE(readRegularFile(dir / "Faldrane.GBA"), image);
}

TEST_F(SafeWrite, OutputNameOf250Bytes) {
    const std::string name = std::string(246, 'x') + ".GBA";
    CliRun build = runCli(dir.path(), {"build", "-o", name, rom1, rom2});
    EXPECT_TRUE(build.exitedWith(0)) << build.err;
    EXPECT_EQ(readRegularFile(dir / name), image);
}

// Starts faldrane-cli and sends it signal once the first file that is none of the folder's
// files appears in it (with inotify, long before a build of several MiB is done). Whether the
// signal was sent goes to sent.
CliRun signalledOnFirstNewFile(const fs::path& folder, const std::vector<std::string>& args, int signal,
                               bool& sent) {
    const std::vector<std::string> before = listing(folder);
    int watch = ::inotify_init1(IN_CLOEXEC);
    sent = false;
    if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) {
        if (watch >= 0) ::close(watch);
        return {};
    }
    RunOptions options;
    options.timeoutSeconds = 60;
    pid_t pid = startCli(folder, args, options);
    alignas(struct inotify_event) char events[4096];
    while (!sent) {
        struct pollfd ready = {watch, POLLIN, 0};
        if (::poll(&ready, 1, 20000) <= 0) break;
        ssize_t n = ::read(watch, events, sizeof events);
        for (ssize_t at = 0; at < n && !sent;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
            std::string name = event->len ? event->name : "";
            if (!name.empty() && std::find(before.begin(), before.end(), name) == before.end()) {
                ::kill(pid, signal);
                sent = true;
            }
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
    ::close(watch);
    return waitCli(pid);
}

TEST_F(SafeWrite, EndingSignalsDuringABuildRemoveTheTemporaryFile) {
    // Large enough that the build is far from done when its output file appears.
    std::vector<std::string> args = {"build", "-o", "Faldrane.GBA"};
    for (int i = 0; i < 6; ++i) {
        std::string rom = (dir / ("big" + std::to_string(i) + ".smc")).string();
        writeFile(rom, patternBytes(4 << 20, 10 + i));
        args.push_back(rom);
    }
    const std::vector<uint8_t> database = *readRegularFile(dir / "faldrane.dat");
    const std::vector<std::string> names = listing(dir.path());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        bool sent = false;
        CliRun run = signalledOnFirstNewFile(dir.path(), args, signal, sent);
        ASSERT_TRUE(sent) << strsignal(signal) << ": no file appeared";
        EXPECT_EQ(run.signal, signal) << strsignal(signal) << ": exit " << run.status;
        EXPECT_EQ(listing(dir.path()), names) << strsignal(signal) << ": a temporary file was left";
        EXPECT_EQ(readRegularFile(dir / "Faldrane.GBA"), image) << strsignal(signal);
        EXPECT_EQ(readRegularFile(dir / "faldrane.dat"), database) << strsignal(signal);
    }
    // A run killed outright leaves its temporary file; the next write of the image removes it.
    bool sent = false;
    CliRun killed = signalledOnFirstNewFile(dir.path(), args, SIGKILL, sent);
    ASSERT_TRUE(sent);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(listing(dir.path()).size(), names.size() + 1);
    CliRun next = runCli(dir.path(), {"build", "-o", "Faldrane.GBA", rom1, rom2});
    EXPECT_TRUE(next.exitedWith(0)) << next.err;
    EXPECT_EQ(listing(dir.path()), names);
}

TEST_F(SafeWrite, GfxNeverWritesOverItsOwnPicture) {
    SKIP_WITHOUT_GFX();
    // The picture under a block's name, and a hard link to it under the other name.
    fs::copy_file(kGraphics / "font.png", dir / "font.pal");
    fs::copy_file(kGraphics / "background.png", dir / "picture.png");
    fs::create_hard_link(dir / "picture.png", dir / "background.bin");
    const std::vector<uint8_t> font = *readRegularFile(dir / "font.pal");
    const std::vector<uint8_t> picture = *readRegularFile(dir / "picture.png");
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    const Case cases[] = {
        {{"gfx", "font", "font.pal"}, "font.pal"},
        {{"gfx", "background", "picture.png"}, "picture.png"},
        {{"gfx", "unpack", "font.pal", "font.pal", "font.pal"}, "font.pal"},
    };
    for (const Case& c : cases) {
        CliRun run = runCli(dir.path(), c.args);
        EXPECT_TRUE(run.exitedWith(1)) << c.args[1] << ": " << run.err;
        EXPECT_NE(run.err.find("is the input"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    }
    EXPECT_EQ(readRegularFile(dir / "font.pal"), font);
    EXPECT_EQ(readRegularFile(dir / "picture.png"), picture);
    EXPECT_FALSE(fs::exists(dir / "font.bin"));
    EXPECT_FALSE(fs::exists(dir / "background.pal"));
}

TEST_F(SafeWrite, OutOfMemoryIsReportedAndLeavesTheFiles) {
    SKIP_WITHOUT_GFX();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // A picture of 600 MiB (sparse) that the converter reads whole, in 256 MiB of address space.
    {
        std::FILE* huge = std::fopen((dir / "huge.png").c_str(), "wb");
        ASSERT_TRUE(huge);
        ASSERT_EQ(::ftruncate(fileno(huge), off_t{600} << 20), 0);
        std::fclose(huge);
    }
    writeFile(dir / "background.bin", "earlier block");
    RunOptions options;
    options.addressSpaceLimit = uint64_t{256} << 20;
    CliRun run = runCli(dir.path(), {"gfx", "background", "huge.png"}, options);
    EXPECT_TRUE(run.exitedWith(1)) << "exit " << run.status << " signal " << run.signal << ": " << run.err;
    EXPECT_EQ(run.err, "faldrane-cli: huge.png: out of memory\n");
    EXPECT_EQ(readRegularFile(dir / "background.bin"),
              std::vector<uint8_t>(std::string_view("earlier block").begin(),
                                   std::string_view("earlier block").end()));
    EXPECT_FALSE(fs::exists(dir / "background.pal"));
    EXPECT_TRUE(temporaryFiles(dir.path()).empty());
#endif
}

TEST_F(SafeWrite, StandardOutputThatFailsFailsTheCommand) {
    int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    RunOptions options;
    options.standardOutput = full;
    CliRun run = runCli(dir.path(), {"info", "Faldrane.GBA"}, options);
    ::close(full);
    EXPECT_TRUE(run.exitedWith(1)) << "exit " << run.status << " signal " << run.signal;
    EXPECT_EQ(run.err, "faldrane-cli: write error: No space left on device\n");

    // A pipe whose reader has gone still ends the program by SIGPIPE, as every tool.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    ::close(pipe[0]);
    options.standardOutput = pipe[1];
    CliRun piped = runCli(dir.path(), {"info", "Faldrane.GBA"}, options);
    ::close(pipe[1]);
    EXPECT_EQ(piped.signal, SIGPIPE) << "exit " << piped.status;
}

TEST_F(SafeWrite, InputsThatAreNoRegularFilesAreRefusedAtOnce) {
    // A FIFO without a writer would hold an ordinary open for good; the alarm ends such a run.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {{"build", "-o", "out.GBA", "fifo", rom1}},
        {{"info", "fifo"}},
        {{"show", "fifo"}},
        {{"set", "fifo", "--title", "x"}},
        {{"gfx", "background", "fifo"}},
        {{"gfx", "font", "fifo"}},
        {{"gfx", "unpack", "fifo", "fifo", "out.png"}},
    };
    for (const Case& c : cases) {
#ifndef FALDRANE_HAVE_GFX
        if (c.args[0] == "gfx") continue;
#endif
        RunOptions options;
        options.timeoutSeconds = 10;
        CliRun run = runCli(dir.path(), c.args, options);
        EXPECT_TRUE(run.exitedWith(1))
            << c.args[0] << " " << c.args[1] << ": exit " << run.status << " signal " << run.signal;
        EXPECT_NE(run.err.find("fifo: is a FIFO, not a regular file"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "out.GBA"));
    EXPECT_FALSE(fs::exists(dir / "out.png"));
}

} // namespace
} // namespace faldrane::fault
