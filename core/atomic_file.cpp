#include "core/atomic_file.h"

#include "core/system_error.h"
#include "core/temporary_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include "core/windows_api.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(__linux__)
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <sys/sendfile.h>
#endif
#endif

namespace faldrane {

namespace {

// Bytes handed to the disk's writeback at a time as a file grows.
constexpr uint64_t kWritebackStep = uint64_t{4} << 20;

bool renameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

#ifndef _WIN32
// Makes the folder's entry of a renamed file durable.
void syncFolderOf(const std::string& path) {
    size_t at = path.rfind('/');
    std::string folder = at == std::string::npos ? "." : at == 0 ? "/" : path.substr(0, at);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

} // namespace

bool followLinks(std::string& path, int& error) {
#ifdef _WIN32
    (void)path;
    (void)error;
    return true;
#else
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char to[PATH_MAX];
        ssize_t n = ::readlink(path.c_str(), to, sizeof to);
        if (n < 0 || static_cast<size_t>(n) >= sizeof to) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        std::string next(to, static_cast<size_t>(n));
        size_t at = path.rfind('/');
        if (next.empty() || (next[0] != '/' && at != std::string::npos)) next = path.substr(0, at + 1) + next;
        path = std::move(next);
    }
    error = ELOOP;
    return false;
#endif
}

#if defined(__linux__)
// Hands the bytes written to the disk's writeback from a thread of its own, a step at a time,
// so that the writer goes on writing while the system maps and queues them.
class AtomicFile::Writeback {
  public:
    explicit Writeback(int fd) : m_fd(fd), m_thread([this] { run(); }) {}
    ~Writeback() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_more.notify_one();
        m_thread.join();
    }
    void wrote(uint64_t upTo) {
        {
            std::lock_guard lock(m_mutex);
            m_upTo = upTo;
        }
        m_more.notify_one();
    }

  private:
    void run() {
        uint64_t from = 0;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_more.wait(lock, [&] { return m_done || m_upTo > from; });
            if (m_done) return;
            const uint64_t to = m_upTo;
            lock.unlock();
            ::sync_file_range(m_fd, static_cast<off_t>(from), static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
            from = to;
            lock.lock();
        }
    }

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_more;
    uint64_t m_upTo = 0;
    bool m_done = false;
    std::thread m_thread;
};
#else
class AtomicFile::Writeback {};
#endif

AtomicFile::AtomicFile(std::string targetPath) : m_target(std::move(targetPath)) {}

AtomicFile::~AtomicFile() {
    m_writeback.reset();
    closeHandle();
    if (!m_temp.empty()) removeFile(m_temp);
    unregisterLiveTemporary(m_slot);
}

void AtomicFile::closeHandle() {
    if (m_handle == InputFile::kNone) return;
#ifdef _WIN32
    CloseHandle(m_handle);
#else
    ::close(m_handle);
#endif
    m_handle = InputFile::kNone;
}

std::string AtomicFile::errorText() const {
    return m_error != 0 ? faldrane::errorText(m_error) : std::string();
}

bool AtomicFile::fail(int error) {
    if (m_error == 0) m_error = error;
    m_failed = true;
    return false;
}

bool AtomicFile::open() {
    if (m_handle != InputFile::kNone || m_committed) return false;
    m_error = 0;
    m_failed = false;
    m_inPlace = false;
    m_written = m_writebackFrom = 0;
    m_path = m_target;
#ifdef _WIN32
    DWORD attributes = GetFileAttributesA(m_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(EISDIR);
    // The read-only attribute says "may not be written" whoever runs the program.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return fail(EACCES);
    // Opening for writing is the platform's own test of whether the file may be written: a
    // read-only file, or one that another program holds, fails here as a plain open would.
    HANDLE probe = CreateFileA(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return fail(errnoOfWindowsError(error));
        return openTemporary(nullptr);
    }
    if (GetFileType(probe) != FILE_TYPE_DISK) { // "NUL", "CON", a pipe: written where it is
        m_handle = probe;
        m_inPlace = true;
        return true;
    }
    CloseHandle(probe);
    if (openTemporary(nullptr)) return true;
#else
    int error = 0;
    if (!followLinks(m_path, error)) return fail(error);
    struct stat info;
    if (::stat(m_path.c_str(), &info) != 0) {
        if (errno != ENOENT) return fail(errno);
        return openTemporary(nullptr);
    }
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode)) return openInPlace(false); // a FIFO waits for its reader here
    // Opening for writing, without emptying the file, is the kernel's own test of whether the
    // file may be written: its mode bits, access lists, the superuser, read-only mounts.
    int probe = ::open(m_path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) return fail(errno);
    bool opened = ::fstat(probe, &info) == 0 && openTemporary(&info);
    ::close(probe);
    if (opened) return true;
#endif
    if (m_error != EACCES && m_error != EPERM) return false;
    // The folder takes no new file, but the file itself may be written: in place.
    m_error = 0;
    m_failed = false;
    return openInPlace(true);
}

bool AtomicFile::openInPlace(bool truncate) {
#ifdef _WIN32
    HANDLE handle = CreateFileA(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                truncate ? TRUNCATE_EXISTING : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(lastSystemError());
    m_handle = handle;
#else
    int fd = ::open(m_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
    if (fd < 0) return fail(errno);
    m_handle = fd;
#endif
    m_inPlace = true;
    return true;
}

bool AtomicFile::openTemporary(const void* like) {
    const TemporaryNames names(m_path);
    names.removeAbandoned();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = names.next();
        m_slot = registerLiveTemporary(temp);
#ifdef _WIN32
        (void)like;
        // Shared for deletion, so that the console handler can remove it while it is open.
        HANDLE handle = CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            int error = lastSystemError();
            unregisterLiveTemporary(m_slot);
            if (error == EEXIST) continue;
            return fail(error);
        }
        m_handle = handle;
#else
        const auto* info = static_cast<const struct stat*>(like);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info ? 0600 : 0666);
        if (fd < 0) {
            int error = errno;
            unregisterLiveTemporary(m_slot);
            if (error == EEXIST) continue;
            return fail(error);
        }
        // Given to the file once it is written: a write clears the set-ID bits.
        m_keepAttributes = info != nullptr;
        if (info) {
            m_mode = info->st_mode & 07777;
            m_uid = info->st_uid;
            m_gid = info->st_gid;
        }
        m_handle = fd;
#endif
        m_temp = std::move(temp);
        return true;
    }
    return fail(EEXIST);
}

void AtomicFile::wrote(uint64_t size) {
    m_written += size;
#if defined(__linux__)
    if (m_inPlace || m_written - m_writebackFrom < kWritebackStep) return;
    if (!m_writeback) {
        try {
            m_writeback = std::make_unique<Writeback>(m_handle);
        } catch (const std::system_error&) {
            // No thread to be had: the writer hands its bytes over itself.
            ::sync_file_range(m_handle, static_cast<off_t>(m_writebackFrom),
                              static_cast<off_t>(m_written - m_writebackFrom), SYNC_FILE_RANGE_WRITE);
            m_writebackFrom = m_written;
            return;
        }
    }
    m_writeback->wrote(m_written);
    m_writebackFrom = m_written;
#endif
}

bool AtomicFile::write(const void* data, size_t size) {
    if (m_handle == InputFile::kNone || m_failed) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
#ifdef _WIN32
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        if (!WriteFile(m_handle, bytes + done, chunk, &n, nullptr)) return fail(lastSystemError());
#else
        const ssize_t n = ::write(m_handle, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
#endif
        if (n == 0) return fail(EIO);
        done += static_cast<size_t>(n);
    }
    wrote(size);
    return true;
}

bool AtomicFile::writeAt(uint64_t offset, const void* data, size_t size) {
    if (m_handle == InputFile::kNone || m_failed) return false;
#ifdef _WIN32
    // A device that cannot move its position fails here, as a seek there would.
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (GetFileType(m_handle) != FILE_TYPE_DISK || !SetFilePointerEx(m_handle, at, nullptr, FILE_BEGIN)) {
        const int error = GetFileType(m_handle) != FILE_TYPE_DISK ? ESPIPE : lastSystemError();
        return fail(error);
    }
    DWORD n = 0;
    if (!WriteFile(m_handle, data, static_cast<DWORD>(size), &n, nullptr) || n != size) return fail(lastSystemError());
    at.QuadPart = static_cast<LONGLONG>(m_written);
    if (!SetFilePointerEx(m_handle, at, nullptr, FILE_BEGIN)) return fail(lastSystemError());
#else
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(m_handle, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) return fail(EIO);
        done += static_cast<size_t>(n);
    }
#endif
    return true;
}

AtomicFile::Copy AtomicFile::copyFrom([[maybe_unused]] const InputFile& file, [[maybe_unused]] uint64_t offset,
                                      [[maybe_unused]] uint64_t length) {
    if (m_handle == InputFile::kNone || m_failed) return Copy::WriteFailed;
#if defined(__linux__)
    off_t from = static_cast<off_t>(offset);
    for (uint64_t left = length; left != 0;) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, uint64_t{1} << 30));
        const ssize_t n = ::sendfile(m_handle, file.handle(), &from, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && left == length && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return Copy::NotHere;
        if (n < 0) {
            if (errno != ENOSPC && errno != EFBIG && errno != EDQUOT && errno != EPIPE) return Copy::ReadFailed;
            fail(errno);
            return Copy::WriteFailed;
        }
        if (n == 0) return Copy::ReadFailed; // the file shrank while it was copied
        left -= static_cast<uint64_t>(n);
        wrote(static_cast<uint64_t>(n));
    }
    return Copy::Done;
#else
    return Copy::NotHere;
#endif
}

bool AtomicFile::finish(bool sync) {
    if (m_handle == InputFile::kNone) return false;
    m_writeback.reset();
    bool ok = !m_failed;
#ifdef _WIN32
    if (ok && sync && !m_inPlace && !FlushFileBuffers(m_handle)) ok = fail(lastSystemError());
#else
    if (ok && m_keepAttributes) {
        // Owner first: a change of owner clears the set-user-ID and set-group-ID bits. Where the
        // process may not give the file away, it still tries the group.
        if (::fchown(m_handle, static_cast<uid_t>(m_uid), static_cast<gid_t>(m_gid)) != 0)
            (void)!::fchown(m_handle, static_cast<uid_t>(-1), static_cast<gid_t>(m_gid));
        (void)!::fchmod(m_handle, static_cast<mode_t>(m_mode));
    }
    // A device has nothing to make durable (fsync of /dev/null fails with EINVAL).
    if (ok && sync && ::fsync(m_handle) != 0 && !(m_inPlace && errno == EINVAL)) ok = fail(errno);
    // Where a file system reports a write error only at the close, it counts.
    if (::close(m_handle) != 0 && ok && errno != EINTR) ok = fail(errno);
    m_handle = InputFile::kNone;
#endif
    closeHandle();
    return ok;
}

bool AtomicFile::replaceTarget(bool sync) {
    if (m_inPlace) return true;
    if (!renameOver(m_temp, m_path)) return fail(lastSystemError());
    m_temp.clear();
    unregisterLiveTemporary(m_slot);
#ifndef _WIN32
    if (sync) syncFolderOf(m_path);
#else
    (void)sync;
#endif
    return true;
}

bool AtomicFile::commit(bool sync) {
    if (m_handle == InputFile::kNone || m_committed) return false;
    if (!finish(sync) || !replaceTarget(sync)) return false;
    m_committed = true;
    return true;
}

namespace {

// A second name for the file at path (a hard link, else a copy), to put it back from; "" with
// found = false when there is no such file.
std::string keepEarlier(const std::string& path, bool& found, int& error) {
    const TemporaryNames names(path);
    found = true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string kept = names.next();
#ifdef _WIN32
        if (CopyFileA(path.c_str(), kept.c_str(), TRUE)) return kept;
        DWORD why = GetLastError();
        if (why == ERROR_FILE_EXISTS) continue;
        found = why != ERROR_FILE_NOT_FOUND;
        error = errnoOfWindowsError(why);
        return {};
#else
        if (::link(path.c_str(), kept.c_str()) == 0) return kept;
        if (errno == EEXIST) continue;
        if (errno == ENOENT) {
            found = false;
            return {};
        }
        // A file system without hard links: a copy, through the writer itself.
        InputFile from(path);
        AtomicFile copy(kept);
        bool copied = from && copy.open() && !copy.inPlace();
        std::vector<uint8_t> buffer(65536);
        for (uint64_t at = 0; copied;) {
            std::optional<size_t> got = from.readAt(at, buffer.data(), buffer.size());
            if (!got) copied = false;
            if (!copied || *got == 0) break;
            copied = copy.write(buffer.data(), *got);
            at += *got;
        }
        if (copied && copy.commit(true)) return kept;
        error = copy.error() != 0 ? copy.error() : EIO;
        return {};
#endif
    }
    error = EEXIST;
    return {};
}

} // namespace

bool commitTogether(AtomicFile& first, AtomicFile& second, bool sync) {
    if (first.m_handle == InputFile::kNone || second.m_handle == InputFile::kNone || first.m_committed ||
        second.m_committed)
        return false;
    bool finished = first.finish(sync);
    finished = second.finish(sync) && finished;
    if (!finished) return false;
#ifndef _WIN32
    EndingSignalsHeld held;
#endif
    bool found = false;
    int error = 0;
    const std::string kept = first.m_inPlace ? std::string() : keepEarlier(first.m_path, found, error);
    int keptSlot = kept.empty() ? -1 : registerLiveTemporary(kept);
    if (!first.m_inPlace && found && kept.empty()) return first.fail(error);
    bool done = first.replaceTarget(sync);
    bool keep = false; // the earlier contents could not be put back: their copy is all there is
    if (done && !second.replaceTarget(sync)) {
        done = false;
        if (!kept.empty())
            keep = !renameOver(kept, first.m_path);
        else if (!first.m_inPlace && !found)
            removeFile(first.m_path);
    }
    if (!kept.empty() && !keep) removeFile(kept);
    unregisterLiveTemporary(keptSlot);
    first.m_committed = second.m_committed = done;
    return done;
}

} // namespace faldrane
