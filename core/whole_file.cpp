#include "core/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace faldrane {

namespace {

#ifdef _WIN32
using FileStat = struct _stat64;
int openForReading(const std::string& path) {
    return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int statOpen(int fd, FileStat& info) {
    return _fstat64(fd, &info);
}
bool isFolder(const FileStat& info) {
    return (info.st_mode & _S_IFMT) == _S_IFDIR;
}
bool isRegular(const FileStat& info) {
    return (info.st_mode & _S_IFMT) == _S_IFREG;
}
const char* notRegularReason(const FileStat& info) {
    switch (info.st_mode & _S_IFMT) {
    case _S_IFIFO:
        return "is a FIFO, not a regular file";
    case _S_IFCHR:
        return "is a device, not a regular file";
    default:
        return "is not a regular file";
    }
}
long readSome(int fd, uint8_t* into, size_t size) {
    return _read(fd, into, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
}
void closeFile(int fd) {
    _close(fd);
}
// Opening a folder fails on Windows; tell that apart from a refused file.
bool namesFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
#else
using FileStat = struct stat;
int openForReading(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is cleared again for a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}
int statOpen(int fd, FileStat& info) {
    return ::fstat(fd, &info);
}
bool isFolder(const FileStat& info) {
    return S_ISDIR(info.st_mode);
}
bool isRegular(const FileStat& info) {
    return S_ISREG(info.st_mode);
}
const char* notRegularReason(const FileStat& info) {
    if (S_ISFIFO(info.st_mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a regular file";
    if (S_ISSOCK(info.st_mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}
long readSome(int fd, uint8_t* into, size_t size) {
    ssize_t got;
    do
        got = ::read(fd, into, size);
    while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}
void closeFile(int fd) {
    ::close(fd);
}
bool namesFolder(const std::string&) {
    return false;
}
#endif

WholeFile failed(WholeFile::Status status, std::string reason) {
    WholeFile result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

} // namespace

WholeFile readWholeFile(const std::string& path, uint64_t maxSize) {
    errno = 0;
    int fd = openForReading(path);
    if (fd < 0) {
        int error = errno;
        if (error == ENOENT) return failed(WholeFile::Status::Missing, std::strerror(error));
        if (namesFolder(path)) return failed(WholeFile::Status::Unreadable, "is a folder");
        return failed(WholeFile::Status::Unreadable, error ? std::strerror(error) : "cannot be opened");
    }
    struct Closer {
        int fd;
        ~Closer() { closeFile(fd); }
    } closer{fd};

    FileStat info;
    if (statOpen(fd, info) != 0) return failed(WholeFile::Status::Unreadable, std::strerror(errno));
    if (isFolder(info)) return failed(WholeFile::Status::Unreadable, "is a folder");
    if (!isRegular(info)) return failed(WholeFile::Status::Unreadable, notRegularReason(info));
    const uint64_t length = static_cast<uint64_t>(info.st_size);
    if (length > maxSize)
        return failed(WholeFile::Status::Unreadable, "is too large (" + std::to_string(length) + " bytes)");

    WholeFile result;
    result.status = WholeFile::Status::Read;
    try {
        // The length read at the start, then on in steps until a read finds the end: the file
        // may have grown meanwhile.
        size_t size = 0;
        result.bytes.resize(static_cast<size_t>(length) + 1);
        for (;;) {
            if (size == result.bytes.size()) result.bytes.resize(size + size / 2 + 65536);
            long got = readSome(fd, result.bytes.data() + size, result.bytes.size() - size);
            if (got < 0) return failed(WholeFile::Status::Unreadable, std::strerror(errno));
            if (got == 0) break;
            size += static_cast<size_t>(got);
            if (size > maxSize)
                return failed(WholeFile::Status::Unreadable,
                              "is too large (" + std::to_string(size) + " bytes or more)");
        }
        result.bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return failed(WholeFile::Status::Unreadable, "out of memory");
    } catch (const std::length_error&) {
        return failed(WholeFile::Status::Unreadable, "out of memory");
    }
    return result;
}

} // namespace faldrane
