#include "store/locked_file.h"

#include "core/file_io.h"
#include "core/whole_file.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace faldrane {

std::string lockFilePath(const std::string& path) {
    return path + ".lock";
}

#ifdef _WIN32

namespace {

// Locks one byte far behind the data: a lock on Windows also bars reads of the bytes it covers,
// and the file itself may be the one locked.
constexpr DWORD kLockOffsetHigh = 0x40000000;

HANDLE openForLock(const std::string& path, DWORD access, DWORD disposition) {
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

FileLock::FileLock(const std::string& path) : m_handle(INVALID_HANDLE_VALUE) {
    HANDLE handle = openForLock(lockFilePath(path), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) handle = openForLock(path, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) return;
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        CloseHandle(handle);
        return;
    }
    m_handle = handle;
}

FileLock::~FileLock() {
    if (m_handle == INVALID_HANDLE_VALUE) return;
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    UnlockFileEx(m_handle, 0, 1, 0, &at);
    CloseHandle(m_handle);
}

bool FileLock::held() const {
    return m_handle != INVALID_HANDLE_VALUE;
}

#else

FileLock::FileLock(const std::string& path) {
    int fd = ::open(lockFilePath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // O_NONBLOCK: a FIFO under the file's name must not stall the lock.
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    int result;
    do
        result = ::flock(fd, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return;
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
    FileLock lock(path);
    WholeFile file = readWholeFile(path);
    if (file.status == WholeFile::Status::Unreadable)
        return {FileUpdate::Status::Unreadable, file.reason, {}};
    std::optional<std::string> text = change(
        file.status == WholeFile::Status::Read ? std::optional<std::string_view>(file.text()) : std::nullopt);
    if (!text) {
        removeAbandonedTemporaryFiles(path);
        return {FileUpdate::Status::Unchanged, {}, {}};
    }
    AtomicFile out(path);
    if (!out.open() || !out.write(text->data(), text->size()) || !out.commit(sync))
        return {FileUpdate::Status::WriteFailed, out.errorText(), {}};
    return {FileUpdate::Status::Written, {}, std::move(*text)};
}

} // namespace faldrane
