// What a path names, files opened for reading, and names beyond ASCII all the way from the
// program's UTF-8 text to the system.
#include "core/file_info.h"

#include "core/path_text.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace faldrane {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Runs one table of paths through each way of asking: opening the file, looking it up, and the two
// functions that give a reason. They must agree on kind and wording, so a new kind of file needs
// one more row and no new checks.
TEST(InputFile, OnlyRegularFilesOpenAndEachOtherKindSaysWhy) {
    TempFolder dir;
    test::writeFile(dir.file("rom.smc"), std::string_view("abc"));
    fs::create_directory(dir.path() / "folder");
    struct Case {
        std::string path;
        FileKind kind;
        std::string reason;
    };
    // An empty reason stands for a file that opens. The missing file's reason is the system's own
    // error text, while the others are worded by the program.
    std::vector<Case> cases = {
        {dir.file("rom.smc"), FileKind::Regular, ""},
        {dir.file("folder"), FileKind::Folder, "is a folder"},
        {dir.file("missing.smc"), FileKind::Missing, "No such file or directory"},
    };
#ifndef _WIN32
    cases.push_back({"/dev/null", FileKind::Device, "is a device, not a regular file"});
    // A FIFO with no writer is refused without blocking.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    cases.push_back({dir.file("fifo"), FileKind::Fifo, "is a FIFO, not a regular file"});
    // A socket cannot even be opened; it is still named for what it is.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so that the path copied in below is followed by a terminator.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.file("socket");
    // Strictly less leaves room for the terminator. The field is short, so a long temporary folder
    // name drops the socket case instead of cutting the path; a failed bind drops it too.
    if (socketPath.size() < sizeof address.sun_path) {
        std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
        if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            cases.push_back({socketPath, FileKind::Socket, "is a socket, not a regular file"});
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const InputFile file(c.path);
        EXPECT_EQ(bool(file), c.kind == FileKind::Regular);
        EXPECT_EQ(file.reason(), c.reason);
        EXPECT_EQ(lookUpFile(c.path).kind, c.kind);
        EXPECT_EQ(notRegularReason(lookUpFile(c.path)), c.reason);
        // A readable file gives no reason at all here, not an empty one; value_or lets it match
        // the table's empty string.
        EXPECT_EQ(unreadableReason(c.path).value_or(""), c.reason);
    }
#ifndef _WIN32
    ::close(sock);
#endif
}

TEST(InputFile, ReadsBinaryAtAnyOffsetPastFourGibibytes) {
    TempFolder dir;
    // Bytes that a text-mode read on Windows would alter: a carriage return with its line feed,
    // and 0x1A, which ends the text there.
    const std::vector<uint8_t> bytes = {'a', '\r', '\n', 0, 0x1A, 'b'};
    test::writeFile(dir.file("bin"), bytes);
    const InputFile file(dir.file("bin"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file.size(), bytes.size());
    uint8_t got[16] = {};
    EXPECT_EQ(file.readAt(0, got, sizeof got), bytes.size()); // fewer where the file ends
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), got));
    EXPECT_EQ(file.readAt(4, got, 2), 2u);
    EXPECT_EQ(got[0], 0x1A);
    EXPECT_EQ(file.readAt(100, got, 2), 0u);

    const std::string sparse = dir.file("sparse");
    // 5 GiB plus one byte. The last byte's offset cut to 32 bits would be 1 GiB, inside the hole,
    // where a read finds zeros instead of the 'Z'.
    const uint64_t length = (uint64_t{5} << 30) + 1; // past every 32-bit offset
    test::writeFile(sparse, std::string_view());
    fs::resize_file(sparse, length - 1);
    {
        // Append mode puts the byte at the end of the grown file, so no 64-bit seek is needed to
        // build the test's data. The block closes the file before it is opened for reading.
        std::FILE* f = std::fopen(sparse.c_str(), "ab");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fputc('Z', f), 'Z');
        ASSERT_EQ(std::fclose(f), 0);
    }
    const InputFile big(sparse);
    ASSERT_TRUE(big);
    EXPECT_EQ(big.size(), length);
    EXPECT_EQ(big.currentSize(), length);
    // Four bytes are asked for one byte before the end, so one comes back.
    EXPECT_EQ(big.readAt(length - 1, got, 4), 1u);
    EXPECT_EQ(got[0], 'Z');
    EXPECT_EQ(lookUpFile(sparse).size, length);
}

// Identity belongs to the file and not to its path: a detour through ".", an open file, a hard
// link and a symbolic link must all give the same id, while a second file of the same size must
// not.
TEST(LookUpFile, TheSameFileByAnyPathHasOneIdentity) {
    TempFolder dir;
    test::writeFile(dir.file("a.smc"), std::string_view("a"));
    test::writeFile(dir.file("b.smc"), std::string_view("b"));
    const FileInfo a = lookUpFile(dir.file("a.smc"));
    EXPECT_TRUE(a.id.known);
    EXPECT_TRUE(a.id == lookUpFile(dir.str() + kPathSeparator + "." + kPathSeparator + "a.smc").id);
    EXPECT_FALSE(a.id == lookUpFile(dir.file("b.smc")).id);
    EXPECT_FALSE(a.id == lookUpFile(dir.file("missing")).id); // an unknown identity matches none
    EXPECT_TRUE(a.id == InputFile(dir.file("a.smc")).info().id);
#ifndef _WIN32
    fs::create_hard_link(dir.path() / "a.smc", dir.path() / "hard.smc");
    fs::create_symlink("a.smc", dir.path() / "soft.smc");
    EXPECT_TRUE(a.id == lookUpFile(dir.file("hard.smc")).id);
    EXPECT_TRUE(a.id == lookUpFile(dir.file("soft.smc")).id);
#endif
}

TEST(ListFolder, EntriesWithTheirKindsLinksToFoldersAsLinks) {
    TempFolder dir;
    fs::create_directory(dir.path() / "sub");
    test::writeFile(dir.file("rom.smc"), std::string(100, 'r'));
#ifndef _WIN32
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "to sub");
    // The target does not exist, which a link allows. Its row below shows the rule: the kind
    // describes what the link leads to, here Missing, and the link flag describes the entry
    // itself.
    fs::create_symlink(dir.path() / "gone", dir.path() / "broken");
#endif
    int error = 0;
    std::optional<std::vector<FolderEntry>> entries = listFolder(dir.str(), error);
    ASSERT_TRUE(entries);
    // A folder is listed in whatever order the system keeps, so both sides are compared sorted by
    // name. The expected rows must therefore stay in byte order too.
    std::sort(entries->begin(), entries->end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    std::vector<std::tuple<std::string, FileKind, bool, uint64_t>> got;
    for (const FolderEntry& e : *entries)
        got.emplace_back(e.name, e.info.kind, e.link, e.info.size);
    std::vector<std::tuple<std::string, FileKind, bool, uint64_t>> want = {
#ifndef _WIN32
        {"broken", FileKind::Missing, true, 0},
#endif
        {"rom.smc", FileKind::Regular, false, 100},
        {"sub", FileKind::Folder, false, 0},
#ifndef _WIN32
        {"to sub", FileKind::Folder, true, 0},
#endif
    };
    EXPECT_EQ(got, want);
    EXPECT_FALSE(listFolder(dir.file("missing"), error));
    // A failed listing gives no value and puts the errno code in the argument, which tells a
    // missing folder from an empty one.
    EXPECT_EQ(error, ENOENT);
}

TEST(FileNames, NamesBeyondAsciiReachTheSameFileEveryWay) {
    TempFolder dir("names");
    const std::string folder = joinPath(dir.str(), "roms é");
    // Going through u8string makes the path read the bytes as UTF-8. A plain std::string would be
    // taken in the system's narrow encoding, which on Windows may be another one.
    ASSERT_TRUE(fs::create_directory(fs::path(std::u8string(folder.begin(), folder.end()))));
    const std::string paths[] = {joinPath(folder, "Über Kart.smc"), joinPath(folder, "ゲーム.sfc")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        test::writeFile(path, std::string(1024, 'x')); // through the C runtime's narrow open
        EXPECT_EQ(lookUpFile(path).kind, FileKind::Regular);
        EXPECT_EQ(lookUpFile(path).size, 1024u);
        EXPECT_TRUE(InputFile(path));
    }
    // A folder's files come back in the text they were named with.
    int error = 0;
    std::optional<std::vector<FolderEntry>> entries = listFolder(folder, error);
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const FolderEntry& entry : *entries)
        names.push_back(joinPath(folder, entry.name));
    // The two paths above are already in byte order, as Ü starts with 0xC3 and ゲ with 0xE3, so the
    // sorted names can be compared with them directly.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>(std::begin(paths), std::end(paths)));
    EXPECT_EQ(pathName(paths[1]), "ゲーム.sfc");
}

} // namespace
} // namespace faldrane
