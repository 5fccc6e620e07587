/*
 * Checks that a file written through AtomicFile either replaces its target whole at the commit or
 * leaves it as it was. The calls run open, write, commit; until the commit the bytes lie in a
 * temporary file in the target's folder, and the destructor removes that file if no commit came,
 * so many tests close a block before they list the folder. commitTogether extends the promise to a
 * pair of files. Devices, FIFOs and writable files in a closed folder are written in place
 * instead. The POSIX tests add links, modes, owners, signals and temporary files left by dead
 * processes.
 */
#include "core/atomic_file.h"

#include "core/path_text.h"
#include "core/temporary_files.h"

#include "support/test_files.h"
#include "support/file_size_limit.h"
#ifndef _WIN32
#include "support/unprivileged.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace faldrane {
namespace {

using test::TempFolder;

TEST(AtomicFile, CommitReplacesTheTarget) {
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    test::writeFile(target, std::string_view("old contents"));
    {
        AtomicFile out(target);
        ASSERT_TRUE(out.open());
        EXPECT_TRUE(out.write("new", 3));
        // An empty write succeeds and adds nothing: the result is still the three bytes of "new".
        EXPECT_TRUE(out.write("", 0));
        // Until the commit, the old file is whole.
        EXPECT_EQ(test::readFileBytes(target),
                  std::vector<uint8_t>({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}));
        // The target and the temporary file. They share a folder because a rename can replace a
        // file in one step only within one file system.
        EXPECT_EQ(dir.listing().size(), 2u);
        EXPECT_TRUE(out.commit(true));
        // The refused second commit, and the destructor after it, must leave the committed file in
        // place.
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

TEST(AtomicFile, WithoutCommitNothingChanges) {
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    test::writeFile(target, std::string_view("keep"));
    {
        // The block ends without a commit, so the destructor has to drop the 7 bytes written and
        // delete their file.
        AtomicFile out(target);
        ASSERT_TRUE(out.open());
        EXPECT_TRUE(out.write("partial", 7));
    }
    EXPECT_EQ(test::readFileBytes(target), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}

TEST(AtomicFile, TwoWritersUseTwoTemporaryFiles) {
    TempFolder dir;
    AtomicFile a(dir.file("out.bin")), b(dir.file("out.bin"));
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    EXPECT_TRUE(a.write("a", 1));
    EXPECT_TRUE(b.write("bb", 2));
    // The target does not exist yet, so both entries are temporary files; a shared name would give
    // one entry with mixed contents.
    EXPECT_EQ(dir.listing().size(), 2u);
    EXPECT_TRUE(a.commit(false));
    // The last commit wins: "a" stands at the target for a moment, then "bb" replaces it whole.
    EXPECT_TRUE(b.commit(false));
    EXPECT_EQ(test::readFileBytes(dir.file("out.bin")), std::vector<uint8_t>({'b', 'b'}));
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}

TEST(AtomicFile, MissingFolderCannotOpen) {
    TempFolder dir;
    AtomicFile out(dir.file("missing") + kPathSeparator + "out.bin");
    EXPECT_FALSE(out.open());
    // After a failed open the later calls fail too, so a caller that looks only at the commit's
    // result still learns of it.
    EXPECT_FALSE(out.write("x", 1));
    EXPECT_FALSE(out.commit(false));
}

TEST(AtomicFile, FolderAsTargetFailsAtOnce) {
    TempFolder dir;
    std::filesystem::create_directory(dir.path() / "out.bin");
    AtomicFile out(dir.file("out.bin"));
    // The refusal comes from open, before the caller has produced any contents. The listing below
    // is taken while the object still lives, so no temporary file was left for the destructor to
    // tidy.
    EXPECT_FALSE(out.open());
    EXPECT_EQ(out.error(), EISDIR);
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}

TEST(AtomicFile, FailedRenameLeavesNoTemporaryFile) {
    TempFolder dir;
    test::writeFile(dir.file("out.bin"), std::string_view("old"));
    {
        AtomicFile out(dir.file("out.bin"));
        ASSERT_TRUE(out.open());
        EXPECT_TRUE(out.write("data", 4));
        // A folder that takes the target's place meanwhile cannot be replaced by a file.
        std::filesystem::remove(dir.path() / "out.bin");
        std::filesystem::create_directory(dir.path() / "out.bin");
        // With a file inside, the folder cannot give way even to a rename that would replace an
        // empty one.
        test::writeFile(dir.file("out.bin") + kPathSeparator + "inside", std::string_view("x"));
        EXPECT_FALSE(out.commit(false));
        EXPECT_NE(out.error(), 0);
    }
    // One entry: the temporary file is gone although its rename failed, and the folder in its way
    // is untouched.
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "out.bin"));
}

TEST(AtomicFile, TargetNameOf250BytesWorks) {
    TempFolder dir;
#ifdef _WIN32
    // There the whole path is limited to 259 characters: a name that fills it.
    const size_t length = 259 - dir.str().size() - 1;
#else
    // File names are commonly limited to 255 bytes. A temporary name made by adding more than 5
    // bytes to this one would not fit, so it must not grow with the target's name.
    const size_t length = 250;
#endif
    // The extension takes 4 of the bytes: 246 times 'n' and ".GBA" make 250.
    const std::string target = dir.file(std::string(length - 4, 'n') + ".GBA");
    test::writeFile(target, std::string_view("old"));
    AtomicFile out(target);
    ASSERT_TRUE(out.open()) << out.errorText();
    EXPECT_TRUE(out.write("new", 3));
    EXPECT_TRUE(out.commit(false)) << out.errorText();
    EXPECT_EQ(test::readFileText(target), "new");
    EXPECT_EQ(dir.listing().size(), 1u);
}

TEST(AtomicFile, RemovingTheLiveTemporaryFilesStopsTheCommit) {
    // What the handlers of SIGINT, SIGTERM, SIGHUP and the console's events do before the end.
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    test::writeFile(target, std::string_view("keep"));
    {
        AtomicFile out(target);
        ASSERT_TRUE(out.open());
        EXPECT_TRUE(out.write("partial", 7));
        // The object is still open and does not know that its file was taken away. Its commit must
        // notice and fail, not report a success that left the old contents in place.
        removeLiveTemporaryFiles();
        EXPECT_FALSE(out.commit(false));
    }
    EXPECT_EQ(test::readFileText(target), "keep");
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}

TEST(CommitTogether, BothFilesAreReplaced) {
    TempFolder dir;
    test::writeFile(dir.file("a.bin"), std::string_view("old a"));
    // One target exists and the other does not, so a single call both replaces a file and creates
    // one.
    AtomicFile a(dir.file("a.bin")), b(dir.file("b.bin"));
    ASSERT_TRUE(a.open());
    ASSERT_TRUE(b.open());
    EXPECT_TRUE(a.write("new a", 5));
    EXPECT_TRUE(b.write("new b", 5));
    EXPECT_TRUE(commitTogether(a, b, true));
    EXPECT_EQ(test::readFileText(dir.file("a.bin")), "new a");
    EXPECT_EQ(test::readFileText(dir.file("b.bin")), "new b");
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"a.bin", "b.bin"}));
}

TEST(CommitTogether, FailureOfTheSecondPutsTheFirstBack) {
    // Undoing the first commit means two different things: bringing back the old contents if there
    // was a file, and deleting the new file if there was none.
    for (bool firstExisted : {true, false}) {
        TempFolder dir;
        if (firstExisted) test::writeFile(dir.file("a.bin"), std::string_view("old a"));
        test::writeFile(dir.file("b.bin"), std::string_view("old b"));
        {
            AtomicFile a(dir.file("a.bin")), b(dir.file("b.bin"));
            ASSERT_TRUE(a.open());
            ASSERT_TRUE(b.open());
            EXPECT_TRUE(a.write("new a", 5));
            EXPECT_TRUE(b.write("new b", 5));
            // The second target turns into a folder that no file can replace.
            std::filesystem::remove(dir.path() / "b.bin");
            std::filesystem::create_directory(dir.path() / "b.bin");
            test::writeFile(dir.file("b.bin") + kPathSeparator + "inside", std::string_view("x"));
            EXPECT_FALSE(commitTogether(a, b, false));
            // The error is kept by the file whose commit failed, so a caller can tell which of the
            // two it was.
            EXPECT_NE(b.error(), 0);
        }
        if (firstExisted) {
            EXPECT_EQ(test::readFileText(dir.file("a.bin")), "old a");
            // The exact listing also shows that no copy of the old first file, kept for putting it
            // back, stays behind.
            EXPECT_EQ(dir.listing(), std::vector<std::string>({"a.bin", "b.bin"}));
        } else {
            EXPECT_EQ(dir.listing(), std::vector<std::string>({"b.bin"})) << "the new first file stayed";
        }
    }
}

#ifdef _WIN32
TEST(AtomicFile, DevicesAndReadOnlyFilesAsWindowsHasThem) {
    // The null device is written where it is.
    AtomicFile null("NUL");
    ASSERT_TRUE(null.open()) << null.errorText();
    EXPECT_TRUE(null.inPlace());
    EXPECT_TRUE(null.write("gone", 4));
    EXPECT_TRUE(null.commit(true)) << null.errorText();
    // A read-only file is one the user may not write.
    TempFolder dir;
    const std::string target = dir.file("image.GBA");
    test::writeFile(target, std::string_view("keep"));
    std::filesystem::permissions(target, std::filesystem::perms::all & ~std::filesystem::perms::owner_write &
                                             ~std::filesystem::perms::group_write &
                                             ~std::filesystem::perms::others_write);
    AtomicFile out(target);
    // The answer comes at open, before any contents are written, and no temporary file appears
    // beside the target.
    EXPECT_FALSE(out.open());
    EXPECT_EQ(out.error(), EACCES);
    EXPECT_EQ(test::readFileText(target), "keep");
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"image.GBA"}));
}
#endif

#ifndef _WIN32

using test::asUnprivileged;

TEST(AtomicFile, LinkStaysALinkAndItsFileIsReplaced) {
    TempFolder dir;
    std::filesystem::create_directory(dir.path() / "real");
    test::writeFile(dir.file("real/image.GBA"), std::string_view("old"));
    // A relative link to a link: the chain is followed to its end.
    std::filesystem::create_symlink("real/image.GBA", dir.path() / "inner");
    // This link holds a full path while inner holds a relative one, which counts from the folder
    // of the link and not from the current folder. Both kinds have to be resolved.
    std::filesystem::create_symlink(dir.file("inner"), dir.path() / "outer");
    // Writing through a link whose file is missing creates that file, real/missing.GBA, and must
    // not put a plain file where the link was.
    std::filesystem::create_symlink("real/missing.GBA", dir.path() / "dangling");
    for (const char* link : {"outer", "dangling"}) {
        AtomicFile out(dir.file(link));
        ASSERT_TRUE(out.open()) << link << ": " << out.errorText();
        EXPECT_TRUE(out.write("new", 3));
        EXPECT_TRUE(out.commit(true)) << link;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / link)) << link;
        EXPECT_EQ(test::readFileText(dir.file(link)), "new") << link;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "inner"));
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"dangling", "inner", "outer", "real"}));
    std::vector<std::string> real;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "real"))
        real.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order. The exact list shows that no
    // temporary file stays in the folder of the real files either.
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, std::vector<std::string>({"image.GBA", "missing.GBA"}));
}

TEST(AtomicFile, LinkLoopFails) {
    TempFolder dir;
    // a leads to b and b back to a, so following the chain needs an end of its own; the error is
    // the one a plain open gives.
    std::filesystem::create_symlink("b", dir.path() / "a");
    std::filesystem::create_symlink("a", dir.path() / "b");
    AtomicFile out(dir.file("a"));
    EXPECT_FALSE(out.open());
    EXPECT_EQ(out.error(), ELOOP);
}

TEST(AtomicFile, DevicesAndFifosAreWrittenInPlace) {
    TempFolder dir;
    // A FIFO: the bytes reach its reader, and the FIFO stays. The reader is open first, so
    // that the writer's open does not wait, and the few bytes fit the pipe.
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // O_NONBLOCK lets the reading end open at once, though no writer exists yet; without it this
    // call would wait forever.
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        AtomicFile out(fifo);
        ASSERT_TRUE(out.open()) << out.errorText();
        EXPECT_TRUE(out.inPlace());
        EXPECT_TRUE(out.write("through", 7));
        EXPECT_TRUE(out.commit(true)) << out.errorText();
    }
    char received[16] = {};
    // So few bytes pass through a pipe in one piece, so one read gets all 7. The array starts as
    // zeros, which ends the text for the comparison below.
    EXPECT_EQ(::read(reader, received, sizeof received), 7);
    EXPECT_STREQ(received, "through");
    ::close(reader);
    struct stat info;
    // lstat looks at the entry itself. A commit that had renamed a file over the FIFO would show a
    // regular file here.
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A character device: the superuser's own null device, so that a fault cannot touch the
    // system's; a link to it, as "faldrane.ini" -> /dev/null, the same.
    const std::string null = dir.file("null");
    // Making a device needs privileges that an ordinary user lacks. The FIFO part has already run
    // by then, so only the rest is skipped.
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device here";
    std::filesystem::create_symlink(null, dir.path() / "to-null");
    for (const char* name : {"null", "to-null"}) {
        AtomicFile out(dir.file(name));
        ASSERT_TRUE(out.open()) << name << ": " << out.errorText();
        EXPECT_TRUE(out.inPlace());
        EXPECT_TRUE(out.write("gone", 4));
        EXPECT_TRUE(out.commit(true)) << name << ": " << out.errorText();
        ASSERT_EQ(::lstat(null.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode)) << name << ": the device was replaced";
    }
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"fifo", "null", "to-null"}));
}

TEST(AtomicFile, ReplacedFileKeepsItsModeAndOwner) {
    TempFolder dir;
    // Only the superuser may give a file to someone else. Other users run the first case with
    // their own ids, and the chown below changes nothing.
    const bool root = ::geteuid() == 0;
    struct Case {
        mode_t mode;
        uid_t uid;
        gid_t gid;
    };
    // None of these modes is 0644, the usual one for a new file under umask 022, so a replacement
    // that kept its own mode would show.
    const Case cases[] = {{0600, root ? 1234u : ::geteuid(), root ? 5678u : ::getegid()},
                          {0640, ::geteuid(), ::getegid()},
                          {02755, ::geteuid(), ::getegid()}};
    for (const Case& c : cases) {
        const std::string target = dir.file("faldrane.dat");
        test::writeFile(target, std::string_view("old"));
        ASSERT_EQ(::chown(target.c_str(), c.uid, c.gid), 0);
        // The mode is set after the owner because a chown can clear the set-group-ID bit that the
        // 02755 case needs.
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        AtomicFile out(target);
        ASSERT_TRUE(out.open()) << out.errorText();
        EXPECT_TRUE(out.write("new", 3));
        EXPECT_TRUE(out.commit(false));
        struct stat info;
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        // The mask 07777 takes in the set-ID bits as well; 0777 would let a lost set-group-ID bit
        // pass.
        EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << c.mode;
        EXPECT_EQ(info.st_uid, c.uid);
        EXPECT_EQ(info.st_gid, c.gid);
        EXPECT_EQ(test::readFileText(target), "new");
        std::filesystem::remove(target);
    }
    // A new file gets the usual mode: 0666 less the umask.
    mode_t mask = ::umask(022);
    AtomicFile out(dir.file("new.bin"));
    ASSERT_TRUE(out.open());
    // A commit without any write is valid and creates an empty file.
    EXPECT_TRUE(out.commit(false));
    ::umask(mask);
    struct stat info;
    ASSERT_EQ(::stat(dir.file("new.bin").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST(AtomicFile, FileThatMayNotBeWrittenFailsAsAnOpenWould) {
    TempFolder dir;
    const std::string target = dir.file("image.GBA");
    test::writeFile(target, std::string_view("keep"));
    // The folder is anyone's to write: only the file's own bits forbid the write.
    ASSERT_EQ(::chmod(dir.str().c_str(), 0777), 0);
    // For the superuser's run the file is root's, and 0644 already shuts out another user. An
    // ordinary user owns the file, so the owner's write bit has to go too: 0444.
    ASSERT_EQ(::chmod(target.c_str(), ::geteuid() == 0 ? 0644 : 0444), 0);
    int error = asUnprivileged([&] {
        AtomicFile out(target);
        if (out.open() && out.write("new", 3) && out.commit(false)) return 0;
        return out.error();
    });
    // A rename asks only for permission on the folder, which is open here. Without a check of the
    // file itself the replacement would succeed.
    EXPECT_EQ(error, EACCES);
    EXPECT_EQ(test::readFileText(target), "keep");
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"image.GBA"}));
}

TEST(AtomicFile, FolderThatMayNotBeWrittenTakesAWritableFileInPlace) {
    TempFolder dir;
    const std::string target = dir.file("image.GBA");
    // Longer than the "new" that follows: writing in place must also cut the file, or the tail of
    // the old text would remain.
    test::writeFile(target, std::string_view("earlier contents"));
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    // The reverse of the test above: the file is open to all and the folder is closed, so no
    // temporary file can be made beside the target.
    ASSERT_EQ(::chmod(dir.str().c_str(), ::geteuid() == 0 ? 0755 : 0555), 0);
    // 200 and 201 stay clear of Linux's error numbers, so a result cannot be mistaken for an
    // errno.
    enum { Written = 0, NotInPlace = 200, Failed = 201 };
    int existing = asUnprivileged([&] {
        AtomicFile out(target);
        if (!out.open() || !out.write("new", 3) || !out.commit(true)) return int(Failed);
        return out.inPlace() ? int(Written) : int(NotInPlace);
    });
    // Writing in place needs an existing file. Creating one needs the folder, so here open has to
    // report the refusal.
    int created = asUnprivileged([&] {
        AtomicFile out(dir.file("new.GBA"));
        return out.open() ? int(Written) : out.error();
    });
    ::chmod(dir.str().c_str(), 0755);
    EXPECT_EQ(existing, Written);
    EXPECT_EQ(test::readFileText(target), "new");
    EXPECT_EQ(created, EACCES);
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"image.GBA"}));
}

TEST(AtomicFile, EndingSignalsRemoveTheTemporaryFile) {
    {
        // The handlers are set up by the first temporary file, for the signals whose action is
        // the default; one that whoever started the tests ignores stays ignored.
        TempFolder dir;
        AtomicFile first(dir.file("first"));
        ASSERT_TRUE(first.open());
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action = {};
        // With a null new action the call only reads the current one, so the handlers under test
        // stay as they are.
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        // SA_SIGINFO tells which of the two handler fields is in use; sa_handler means something
        // only without it.
        if (!(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN) {
            std::printf("%s is ignored where these tests run: not tried\n", strsignal(signal));
            continue;
        }
        TempFolder dir;
        const std::string target = dir.file("faldrane.dat");
        test::writeFile(target, std::string_view("keep"));
        int ready[2];
        // The child reports through this pipe once its temporary file exists. A signal sent
        // earlier could end it with nothing to remove, and the test would prove nothing.
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            AtomicFile out(target);
            char byte = out.open() && out.write("half", 4) ? 'y' : 'n';
            (void)!::write(ready[1], &byte, 1);
            // The signal comes from outside while the process waits, as a Ctrl-C does. A
            // sanitizer may hold a signal back to the next call it intercepts: sleeping is one.
            ::pause();
            for (int i = 0; i < 1000; ++i)
                ::usleep(10000);
            ::_exit(101); // the signal did not end the process
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(byte, 'y');
        ASSERT_EQ(::kill(pid, signal), 0);
        // Waited for a bounded time: a child that the signal left alive is ended and reported.
        int status = 0;
        pid_t ended = 0;
        // At most 3000 waits of 10 ms, about 30 seconds. WNOHANG makes waitpid return 0 while the
        // child lives, which is also what the check after the loop relies on.
        for (int i = 0; i < 3000 && (ended = ::waitpid(pid, &status, WNOHANG)) == 0; ++i)
            ::usleep(10000);
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << strsignal(signal) << ": the process lived on";
        }
        // The child must die of the signal itself, so that whoever started it sees the true cause.
        // A handler that cleaned up and then called exit would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << strsignal(signal) << ": status " << status;
        // No destructor runs in a process that a signal ends, so the clean folder is the work of
        // the handler alone.
        EXPECT_EQ(dir.listing(), std::vector<std::string>({"faldrane.dat"})) << strsignal(signal);
        EXPECT_EQ(test::readFileText(target), "keep");
    }
}

TEST(AtomicFile, NextWriteRemovesTheTemporaryFileOfAProcessThatIsGone) {
    TempFolder dir;
    const std::string target = dir.file("faldrane.dat");
    test::writeFile(target, std::string_view("old"));
    // A writer killed outright (here: ended without its destructors) leaves its temporary file;
    // a live writer's file stays.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The second pipe keeps the live writer waiting in its read until the test writes a byte at
    // the end, so it surely exists during the write under test.
    ASSERT_EQ(::pipe(release), 0);
    pid_t live = ::fork();
    ASSERT_GE(live, 0);
    if (live == 0) {
        ::close(release[1]);
        AtomicFile out(target);
        char byte = out.open() && out.write("live", 4) ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        AtomicFile out(target);
        ::_exit(out.open() && out.write("dead", 4) ? 0 : 1);
    }
    int status = 0;
    // A child that has ended keeps its process number until it is waited for; only after this does
    // the number belong to no process.
    ASSERT_EQ(::waitpid(gone, &status, 0), gone);
    std::string gonePid = "-"; // built up in place: a literal added to a temporary trips -Wrestrict
    gonePid += std::to_string(gone);
    gonePid += '-';
    std::string goneName;
    // Temporary names carry the writer's process number between dashes. Searching with the dashes
    // keeps 412 from matching inside 1412.
    for (const std::string& name : dir.listing())
        if (name.find(gonePid) != std::string::npos) goneName = name;
    ASSERT_FALSE(goneName.empty());
    // The target and one temporary file for each child: the second writer's open did not remove
    // the live one's file.
    ASSERT_EQ(dir.listing().size(), 3u);
    // Another target's files are not this write's business.
    const std::string otherName = ".fd00000000" + gonePid + "0.tmp";
    // This name bears the dead process's number too, so a clean-up that went by the number alone
    // would delete it.
    test::writeFile(dir.file(otherName), std::string_view("not ours"));

    AtomicFile out(target);
    ASSERT_TRUE(out.open());
    EXPECT_TRUE(out.write("new", 3));
    EXPECT_TRUE(out.commit(false));
    EXPECT_FALSE(dir.has(goneName));
    EXPECT_TRUE(dir.has(otherName));
    EXPECT_EQ(dir.listing().size(), 3u); // the target, the live writer's file, the other one

    (void)!::write(release[1], &byte, 1);
    ASSERT_EQ(::waitpid(live, &status, 0), live);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
    // The live writer ended without a commit, so its "live" never reached the target.
    EXPECT_EQ(test::readFileText(target), "new");
}

#endif

#ifndef _WIN32
TEST(AtomicFile, FailedWriteKeepsTheEarlierFile) {
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    test::writeFile(target, std::string_view("keep"));
    // 256 KiB against a limit of 4096 bytes, so the write cannot fit.
    std::vector<uint8_t> big(256 * 1024, 0xAB);
    {
        AtomicFile out(target);
        ASSERT_TRUE(out.open());
        bool committed = true;
        {
            // The limit lasts only for this inner block, so the checks after it run without it.
            test::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.ok());
            // The result is left aside because the failure may show here or, if bytes are still
            // buffered, at the commit. What counts is that the commit says no.
            out.write(big.data(), big.size());
            committed = out.commit(false);
        }
        EXPECT_FALSE(committed);
        // The failure sticks: a single byte is refused even after the limit's block has ended, so
        // later writes cannot hide the gap.
        EXPECT_FALSE(out.write("x", 1));
    }
    EXPECT_EQ(test::readFileBytes(target), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(dir.listing(), std::vector<std::string>({"out.bin"}));
}
#endif

} // namespace
} // namespace faldrane
