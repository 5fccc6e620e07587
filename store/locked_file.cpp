/*
 * Guards the updating of a file against other programs doing the same. FileLock takes an exclusive
 * lock on a companion file beside the data, or on the data file itself where the folder takes no
 * new file, and polls until the wait runs out. It has a Windows and a POSIX form with the same
 * outcome: held() is true, or error() gives the reason. updateFileLocked keeps such a lock while
 * it reads the file, lets a callback compute the new text and writes the result. The lock works
 * only among programs that ask for it in the same way.
 */
#include "store/locked_file.h"

#include "core/atomic_file.h"
#include "core/temporary_files.h"
#include "core/path_text.h"
#include "core/whole_file.h"

#ifdef _WIN32
#include "core/windows_api.h"
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace faldrane {

std::string lockFilePath(const std::string& path) {
    return path + ".lock";
}

namespace {

// The lock file's name as messages give it.
std::string lockName(const std::string& path) {
    std::optional<std::pair<std::string, std::string>> parts = splitPath(lockFilePath(path));
    return parts ? parts->second : lockFilePath(path);
}

std::string notAFile(const std::string& path, const char* what) {
    return "its lock " + lockName(path) + " is " + what + ", not a regular file";
}

std::string heldElsewhere(const std::string& path, std::chrono::milliseconds wait) {
    // Rounds up to whole seconds, so a short wait does not read as 0 s: 1500 ms gives 2 and 1000
    // ms gives 1.
    return "its lock " + lockName(path) + " stayed held by another program for " +
           std::to_string((wait.count() + 999) / 1000) + " s";
}

// Pause between two attempts. The wait is counted in these steps, not by a clock: a wait of 30 ms
// means attempts at 0, 10, 20 and 30.
constexpr std::chrono::milliseconds kLockPoll{10};

} // namespace

#ifdef _WIN32

namespace {

// Locks one byte far behind the data: a lock on Windows also bars reads of the bytes it covers,
// and the file itself may be the one locked.
constexpr DWORD kLockOffsetHigh = 0x40000000;

// Shares all access, so several programs can have the file open at once and compete for the lock
// instead of failing at the open.
HANDLE openForLock(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

} // namespace

// m_handle is set on the last line alone, so each early return leaves held() false, with m_error
// set and any opened handle closed.
FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) : m_handle(INVALID_HANDLE_VALUE) {
    const std::string lockPath = lockFilePath(path);
    // A reparse point (a link) is opened as itself, never followed.
    HANDLE handle =
        openForLock(lockPath, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) {
        // Saved first, because GetFileAttributesA can overwrite the last error.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(lockPath.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            m_error =
                notAFile(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "a folder" : "no file it may open");
            return;
        }
        // The folder takes no new file: the file itself is locked, as it can only be written in place.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)
            handle = openForLock(path, GENERIC_READ, OPEN_EXISTING, 0);
        if (handle == INVALID_HANDLE_VALUE) {
            m_error = "its lock " + lockName(path) + " cannot be made";
            return;
        }
    } else {
        BY_HANDLE_FILE_INFORMATION info{};
        const char* what = nullptr;
        // The order matters: the information must be fetched before its attributes are tested, and
        // a link to a folder carries both attributes, so the link test comes before the folder
        // test.
        if (GetFileType(handle) != FILE_TYPE_DISK)
            what = "a device";
        else if (!GetFileInformationByHandle(handle, &info))
            what = "no file it may read";
        else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            what = "a link";
        else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            what = "a folder";
        if (what) {
            CloseHandle(handle);
            m_error = notAFile(path, what);
            return;
        }
    }
    for (auto waited = std::chrono::milliseconds(0);; waited += kLockPoll) {
        OVERLAPPED at{};
        at.OffsetHigh = kLockOffsetHigh;
        // Fails at once instead of blocking, so that the loop can keep to the time limit. A wait
        // of 0 still gets this one attempt.
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) break;
        if (GetLastError() != ERROR_LOCK_VIOLATION || waited >= wait) {
            CloseHandle(handle);
            m_error = heldElsewhere(path, wait);
            return;
        }
        Sleep(static_cast<DWORD>(kLockPoll.count()));
    }
    m_handle = handle;
}

FileLock::~FileLock() {
    if (m_handle == INVALID_HANDLE_VALUE) return;
    // Unlocking must name the same offset and length that were locked.
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(m_handle, 0, 1, 0, &at);
    CloseHandle(m_handle);
}

bool FileLock::held() const {
    return m_handle != INVALID_HANDLE_VALUE;
}

#else

namespace {

// Names what stands in the lock's place. A zeroed mode, as left by a failed fstat, matches none of
// the tests and gets the last text.
const char* kindOf(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return "a symbolic link";
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (S_ISFIFO(info.st_mode)) return "a FIFO";
    if (S_ISSOCK(info.st_mode)) return "a socket";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "a device";
    return "of no kind it may lock";
}

} // namespace

FileLock::FileLock(const std::string& path, std::chrono::milliseconds wait) {
    const std::string lockPath = lockFilePath(path);
    // Never through a link (O_NOFOLLOW), and never waiting on a FIFO (O_NONBLOCK).
    int fd =
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat info {};
    if (fd < 0) {
        // Saved before lstat can change errno; the choice of fallback and the final message both
        // need the reason of the first open.
        const int error = errno;
        // lstat looks at a link itself, so a link in the lock's place is reported as one rather
        // than as its target.
        const bool there = ::lstat(lockPath.c_str(), &info) == 0;
        if (there && !S_ISREG(info.st_mode)) {
            m_error = notAFile(path, kindOf(info));
            return;
        }
        // A lock file this user may not write is locked for reading; where the folder takes no
        // new file, the file itself is locked, as it can only be written in place.
        if (there)
            fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        else if (error == EACCES || error == EPERM || error == EROFS)
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            m_error = "its lock " + lockName(path) + " cannot be made: " + std::strerror(error);
            return;
        }
    } else if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = notAFile(path, kindOf(info));
        ::close(fd);
        return;
    }
    for (auto waited = std::chrono::milliseconds(0);; waited += kLockPoll) {
        // flock belongs to this opening of the file, so a second FileLock on the same path has to
        // wait even within one process. An exclusive lock also works on a descriptor opened for
        // reading, which the fallbacks above rely on.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        // A lock held elsewhere and an interrupted call are retried until the time is up; other
        // errors end the loop at once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait) {
            m_error = heldElsewhere(path, wait);
            ::close(fd);
            return;
        }
        ::usleep(static_cast<useconds_t>(std::chrono::microseconds(kLockPoll).count()));
    }
    m_fd = fd;
}

FileLock::~FileLock() {
    if (m_fd >= 0) ::close(m_fd); // closing releases the lock
}

bool FileLock::held() const {
    return m_fd >= 0;
}

#endif

FileUpdate updateFileLocked(
    const std::string& path,
    const std::function<std::optional<std::string>(std::optional<std::string_view> text)>& change,
    bool sync) {
    // Taken before the read, so no cooperating program can write between the read and the write
    // and have its change lost. Being declared first, it is released last, after `out` is gone.
    FileLock lock(path);
    if (!lock.held()) return {FileUpdate::Status::WriteFailed, lock.error(), {}};
    WholeFile file = readWholeFile(path);
    if (file.status == WholeFile::Status::Unreadable)
        return {FileUpdate::Status::Unreadable, file.reason, {}};
    // `change` gets no text when there is no file to read, so it can supply the first contents.
    // Its view points into `file` and must not be kept after the call. It must not update the same
    // path through this function either, as that would wait for the lock held here.
    std::optional<std::string> text = change(
        file.status == WholeFile::Status::Read ? std::optional<std::string_view>(file.text()) : std::nullopt);
    // No text from the callback means nothing to write, which is different from an empty text,
    // which is written as an empty file.
    if (!text) {
        removeAbandonedTemporaryFiles(path);
        return {FileUpdate::Status::Unchanged, {}, {}};
    }
    AtomicFile out(path);
    // The steps stop at the first failure, so errorText() is read right after the step that
    // failed.
    if (!out.open() || !out.write(text->data(), text->size()) || !out.commit(sync))
        return {FileUpdate::Status::WriteFailed, out.errorText(), {}};
    return {FileUpdate::Status::Written, {}, std::move(*text)};
}

} // namespace faldrane
