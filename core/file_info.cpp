/*
 * Tells what a path names and opens regular files for reading, on Windows through file handles and
 * elsewhere through the stat calls. Both systems' answers become the same FileInfo, with a failure
 * carried as an errno value, so that notRegularReason can word either. lookUpFile follows links,
 * and listFolder calls it for entries that are links. An InputFile classifies the file after
 * opening it, through the handle it will read from, and keeps that handle only for a regular file;
 * otherwise it holds the reason. readAt and currentSize need an open file, so test the object
 * first.
 */
#include "core/file_info.h"

#include "core/path_text.h"
#include "core/system_error.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include "core/windows_api.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace faldrane {

namespace {

// A path that could not be looked up or opened: missing where nothing is there (for a look-up
// also where a name on the way is no folder), else of no kind known.
FileInfo failedLookUp(int error, bool lookUp) {
    FileInfo info;
    // For ENOTDIR, lookUpFile reports Missing while InputFile reports Unknown; the words are the
    // same, since they come from the error.
    info.kind = error == ENOENT || (lookUp && error == ENOTDIR) ? FileKind::Missing : FileKind::Unknown;
    info.error = error;
    return info;
}

#ifdef _WIN32

// Opens the path for reading (or, with no access, for its attributes only); folders open too,
// so that they can be told apart from files that may not be read.
HANDLE openPath(const std::string& path, DWORD access) {
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder. Full sharing lets other
    // programs write, rename or delete the file meanwhile.
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The handle stays open and remains the caller's to close. Only disk files and folders get an id.
FileInfo infoOfHandle(HANDLE handle) {
    FileInfo info;
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION file{};
        if (!GetFileInformationByHandle(handle, &file)) return failedLookUp(lastSystemError(), false);
        info.kind = (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
        if (info.kind == FileKind::Regular)
            info.size = uint64_t{file.nFileSizeHigh} << 32 | file.nFileSizeLow;
        // The index halves are widened before the shift: high 1 and low 5 give 4294967301.
        info.id = {file.dwVolumeSerialNumber, uint64_t{file.nFileIndexHigh} << 32 | file.nFileIndexLow, true};
        return info;
    }
    case FILE_TYPE_CHAR:
        info.kind = FileKind::Device;
        return info;
    case FILE_TYPE_PIPE:
        info.kind = FileKind::Fifo;
        return info;
    default:
        info.kind = FileKind::Other;
        return info;
    }
}

#else

// Takes the result of stat, lstat or fstat. The size stays 0 for anything but a regular file.
FileInfo infoOfStat(const struct stat& st) {
    FileInfo info;
    if (S_ISREG(st.st_mode)) {
        info.kind = FileKind::Regular;
        info.size = static_cast<uint64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
        info.kind = FileKind::Folder;
    } else if (S_ISFIFO(st.st_mode)) {
        info.kind = FileKind::Fifo;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        info.kind = FileKind::Device;
    } else if (S_ISSOCK(st.st_mode)) {
        info.kind = FileKind::Socket;
    } else {
        info.kind = FileKind::Other;
    }
    info.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
    return info;
}

#endif

} // namespace

FileInfo lookUpFile(const std::string& path) {
#ifdef _WIN32
    // Asking for attributes alone lets a file be looked up even where its contents may not be
    // read.
    HANDLE handle = openPath(path, FILE_READ_ATTRIBUTES);
    if (handle == INVALID_HANDLE_VALUE) return failedLookUp(lastSystemError(), true);
    FileInfo info = infoOfHandle(handle);
    CloseHandle(handle);
    return info;
#else
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return failedLookUp(errno, true);
    return infoOfStat(st);
#endif
}

// All or nothing: an error midway drops the entries gathered so far. `error` is written only on
// failure.
std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error) {
    std::vector<FolderEntry> entries;
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pathInFolder(path, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        error = lastSystemError();
        return std::nullopt;
    }
    do {
        const std::string_view name = found.cFileName;
        if (name == "." || name == "..") continue;
        // The find data describes the link itself, so a reparse point is looked up again below to
        // learn what it leads to.
        FolderEntry entry{std::string(name), {}, (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0};
        if (entry.link) {
            entry.info = lookUpFile(pathInFolder(path, name));
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Entries that are not links keep an unknown id here, so their ids compare unequal to
            // any other, even to themselves.
            entry.info.kind = FileKind::Folder;
        } else {
            entry.info.kind = FileKind::Regular;
            entry.info.size = uint64_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow;
        }
        entries.push_back(std::move(entry));
    } while (FindNextFileA(search, &found));
    // Read before FindClose, which may change the last error.
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) {
        error = errnoOfWindowsError(ended);
        return std::nullopt;
    }
#else
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        error = errno;
        return std::nullopt;
    }
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // The look-ups below may set it, so it is cleared on every pass.
        errno = 0;
        const struct dirent* found = ::readdir(dir);
        if (!found) break;
        const std::string_view name = found->d_name;
        if (name == "." || name == "..") continue;
        // Looked up by its whole path, as it will be opened: a path past the system's limit
        // fails here, where it can be named.
        const std::string full = pathInFolder(path, name);
        FolderEntry entry{std::string(name), {}, false};
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) {
            // An entry deleted since readdir named it stays in the list, as Missing.
            entry.info = failedLookUp(errno, false);
        } else if (S_ISLNK(st.st_mode)) {
            entry.link = true;
            entry.info = lookUpFile(full);
        } else {
            entry.info = infoOfStat(st);
        }
        entries.push_back(std::move(entry));
    }
    // Saved before closedir can overwrite it.
    const int ended = errno;
    ::closedir(dir);
    if (ended != 0) {
        error = ended;
        return std::nullopt;
    }
#endif
    return entries;
}

std::string notRegularReason(const FileInfo& info) {
    switch (info.kind) {
    case FileKind::Regular:
        return {};
    case FileKind::Missing:
    case FileKind::Unknown:
        // A default FileInfo is Missing with error 0, which would otherwise be worded as success.
        return errorText(info.error != 0 ? info.error : EIO);
    case FileKind::Folder:
        return "is a folder";
    case FileKind::Fifo:
        return "is a FIFO, not a regular file";
    case FileKind::Device:
        return "is a device, not a regular file";
    case FileKind::Socket:
        return "is a socket, not a regular file";
    case FileKind::Other:
        break;
    }
    return "is not a regular file";
}

std::optional<std::string> unreadableReason(const std::string& path) {
    // Really opens the file, as a look-up does not test read permission; the destructor closes it
    // on return.
    const InputFile file(path);
    if (file) return std::nullopt;
    return file.reason();
}

InputFile::InputFile(const std::string& path) {
#ifdef _WIN32
    HANDLE handle = openPath(path, GENERIC_READ);
    // The failure value differs from kNone, which is null here, so it must not reach m_handle.
    if (handle == INVALID_HANDLE_VALUE) {
        m_info = failedLookUp(lastSystemError(), false);
        m_reason = notRegularReason(m_info);
        return;
    }
    m_info = infoOfHandle(handle);
    if (m_info.kind != FileKind::Regular) {
        CloseHandle(handle);
        m_reason = notRegularReason(m_info);
        return;
    }
    m_handle = handle;
#else
    // O_NONBLOCK keeps a FIFO or a device from holding the open; reads of a regular file
    // ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        // Kept aside because the stat below may change errno.
        const int error = errno;
        // A socket cannot be opened at all; say what it is rather than "No such device".
        if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            m_info = infoOfStat(st);
        else
            m_info = failedLookUp(error, false);
        m_reason = notRegularReason(m_info);
        return;
    }
    // Asks the descriptor, not the path, so the answer fits the opened file even if the path now
    // names another.
    m_info = ::fstat(fd, &st) == 0 ? infoOfStat(st) : failedLookUp(errno, false);
    if (m_info.kind != FileKind::Regular) {
        ::close(fd);
        m_reason = notRegularReason(m_info);
        return;
    }
    m_handle = fd;
#endif
}

InputFile::~InputFile() {
    if (m_handle == kNone) return;
#ifdef _WIN32
    CloseHandle(m_handle);
#else
    ::close(m_handle);
#endif
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_handle(other.m_handle), m_info(other.m_info), m_reason(std::move(other.m_reason)) {
    // Leaves one owner, so the handle is closed once.
    other.m_handle = kNone;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        // Takes over the old handle and closes it at the end of this block. Without the self
        // check, assigning an object to itself would close its own file.
        InputFile gone(std::move(*this));
        m_handle = other.m_handle;
        m_info = other.m_info;
        m_reason = std::move(other.m_reason);
        other.m_handle = kNone;
    }
    return *this;
}

// The position comes from the caller, not from an earlier read. An offset at or past the end gives
// 0, not an error.
std::optional<size_t> InputFile::readAt(uint64_t offset, void* into, size_t size) const {
    auto* bytes = static_cast<uint8_t*>(into);
    size_t got = 0;
    while (got < size) {
        // Capped at 1 GiB to fit a DWORD and stay below the system's limit for one call, where a
        // short count would pass for the end. A 2.5 GiB read takes 1, 1 and 0.5 GiB.
        const size_t want = std::min<size_t>(size - got, 1u << 30);
#ifdef _WIN32
        OVERLAPPED at{};
        const uint64_t from = offset + got;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD n = 0;
        if (!ReadFile(m_handle, bytes + got, static_cast<DWORD>(want), &n, &at)) {
            // With an explicit offset, a read starting at the end fails with this error; what was
            // read before still counts.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            errno = lastSystemError();
            return std::nullopt;
        }
#else
        const ssize_t n = ::pread(m_handle, bytes + got, want, static_cast<off_t>(offset + got));
        // Interrupted before any byte arrived: the same range is asked for again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
#endif
        got += static_cast<size_t>(n);
        // A regular file reads short only at its end.
        if (static_cast<size_t>(n) < want) break;
    }
    return got;
}

// Asks the open handle and leaves m_info alone, so size() keeps the value from the opening for
// comparison.
std::optional<uint64_t> InputFile::currentSize() const {
#ifdef _WIN32
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_handle, &size)) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
#else
    struct stat st;
    if (::fstat(m_handle, &st) != 0) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
#endif
}

} // namespace faldrane
