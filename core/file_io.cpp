#include "core/file_io.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#include <process.h>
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

FilePtr openRegularFile(const std::string& path) {
#ifdef _WIN32
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return nullptr;
    struct _stat64 info;
    if (_fstat64(_fileno(file.get()), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return nullptr;
    return file;
#else
    // O_NONBLOCK keeps a FIFO from blocking the open; it is cleared again for a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    FilePtr file(::fdopen(fd, "rb"));
    if (!file) ::close(fd);
    return file;
#endif
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    path += kPathSeparator;
    path += name;
    return path;
}

std::optional<std::pair<std::string, std::string>> splitPath(std::string_view path) {
#ifdef _WIN32
    size_t at = path.find_last_of("\\/");
#else
    size_t at = path.find_last_of('/');
#endif
    if (at == std::string_view::npos) return std::nullopt;
    return std::pair<std::string, std::string>(std::string(path.substr(0, at)),
                                               std::string(path.substr(at + 1)));
}

std::optional<uint64_t> fileLength(std::FILE* file) {
    if (!file) return std::nullopt;
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return std::nullopt;
    __int64 at = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return std::nullopt;
    off_t at = ftello(file);
#endif
    if (at < 0) return std::nullopt;
    return static_cast<uint64_t>(at);
}

bool seekTo(std::FILE* file, uint64_t offset) {
    if (!file || offset > static_cast<uint64_t>(INT64_MAX)) return false;
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

AtomicFile::AtomicFile(std::string targetPath) : m_target(std::move(targetPath)) {}

AtomicFile::~AtomicFile() {
    if (m_file) std::fclose(m_file);
    if (!m_committed && !m_temp.empty()) std::remove(m_temp.c_str());
}

namespace {

unsigned long processId() {
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

// Creates path exclusively, so that two writers never share a temporary file.
std::FILE* createExclusive(const std::string& path) {
#ifdef _WIN32
    int fd =
        _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
#else
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) ::close(fd);
#endif
    return file;
}

} // namespace

bool AtomicFile::open() {
    if (m_file || m_committed) return false;
    static std::atomic<unsigned> counter{0};
    auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%lx-%x-%llx.tmp", processId(), counter.fetch_add(1),
                      (ticks >> 4) & 0xFFFFFFull);
        std::string temp = m_target + suffix;
        errno = 0;
        m_file = createExclusive(temp);
        if (m_file) {
            m_temp = std::move(temp);
            m_failed = false;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool AtomicFile::write(const void* data, size_t size) {
    if (!m_file || m_failed) return false;
    if (size != 0 && std::fwrite(data, 1, size, m_file) != size) m_failed = true;
    return !m_failed;
}

bool AtomicFile::commit(bool sync) {
    if (!m_file || m_committed) return false;
    bool ok = !m_failed && std::fflush(m_file) == 0 && !std::ferror(m_file);
#ifdef _WIN32
    if (ok && sync) ok = _commit(_fileno(m_file)) == 0;
#else
    if (ok && sync) ok = ::fsync(fileno(m_file)) == 0;
#endif
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
    if (!ok) {
        m_failed = true;
        return false;
    }
#ifdef _WIN32
    ok = MoveFileExA(m_temp.c_str(), m_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
         0;
#else
    ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
#endif
    if (!ok) {
        m_failed = true;
        return false;
    }
    m_committed = true;
    return true;
}

} // namespace faldrane
