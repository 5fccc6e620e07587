#include "core/file_io.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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
#include <dirent.h>
#include <pthread.h>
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

namespace {

// ---- The temporary files alive in this process, for the handlers of ending signals ----
// A fixed table, so that a signal handler can walk it without allocating or locking.

constexpr int kLiveSlots = 64;
constexpr size_t kLivePathMax = 4096;

struct LiveSlot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 holds a live path
    char path[kLivePathMax];
};
LiveSlot g_live[kLiveSlots];

void installEndingHandlers();

// A place in the table for path, or -1 when it is full or the path too long (the file is then
// still removed by its owner and, after a crash, by the next writer).
int registerLive(const std::string& path) {
    if (path.size() >= kLivePathMax) return -1;
    installEndingHandlers();
    for (int i = 0; i < kLiveSlots; ++i) {
        int expected = 0;
        if (g_live[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_live[i].path, path.c_str(), path.size() + 1);
            g_live[i].state.store(2);
            return i;
        }
    }
    return -1;
}

void unregisterLive(int& slot) {
    if (slot >= 0) g_live[slot].state.store(0);
    slot = -1;
}

#ifdef _WIN32

BOOL WINAPI onConsoleControl(DWORD) {
    removeLiveTemporaryFiles();
    return FALSE; // the default handler then ends the process with its usual status
}

void installEndingHandlers() {
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(onConsoleControl, TRUE); });
}

#else

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onEndingSignal(int signal) {
    removeLiveTemporaryFiles();
    // SA_RESETHAND has put back the default action and SA_NODEFER leaves the signal unblocked,
    // so this ends the process by the signal, with the status 128 + signal that callers expect.
    ::raise(signal);
}

void installEndingHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kEndingSignals) {
            struct sigaction old = {};
            // A signal the program ignores or handles itself is left as it is.
            if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
                old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action = {};
            action.sa_handler = onEndingSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

// Holds the ending signals back for its lifetime, so that two renames happen both or neither.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kEndingSignals)
            sigaddset(&set, signal);
        ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t m_old;
};

#endif

// ---- Platform pieces ----

unsigned long processId() {
#ifdef _WIN32
    return static_cast<unsigned long>(GetCurrentProcessId());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

bool processGone(unsigned long pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return gone;
#else
    if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

#ifdef _WIN32
int errnoOf(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        return EIO;
    }
}

// A stream over a handle opened for writing; closes the handle when that fails.
std::FILE* streamOf(HANDLE handle) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
    return file;
}
#endif

int lastError() {
#ifdef _WIN32
    return errnoOf(GetLastError());
#else
    return errno != 0 ? errno : EIO;
#endif
}

bool renameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

void removeFile(const std::string& path) {
#ifdef _WIN32
    DeleteFileA(path.c_str());
#else
    ::unlink(path.c_str());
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

// ---- Temporary file names ----
// ".fd" + a hash of the target's name + "-" + process id + "-" + counter + ".tmp": at most 35
// characters whatever the target's name, hidden on POSIX, and enough for the next writer of
// the same target to find the files of processes that are gone.

uint32_t nameHash(std::string_view name) {
    uint32_t hash = 2166136261u; // FNV-1a
    for (char c : name) {
#ifdef _WIN32
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a'); // names ignore case there
#endif
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return hash;
}

struct TemporaryNames {
    std::string folder; // "" or the folder with its separator
    uint32_t hash;

    explicit TemporaryNames(const std::string& path) {
#ifdef _WIN32
        size_t at = path.find_last_of("\\/");
#else
        size_t at = path.rfind('/');
#endif
        folder = at == std::string::npos ? std::string() : path.substr(0, at + 1);
        hash = nameHash(at == std::string::npos ? std::string_view(path)
                                                : std::string_view(path).substr(at + 1));
    }

    std::string prefix() const {
        char text[16];
        std::snprintf(text, sizeof text, ".fd%08x-", static_cast<unsigned>(hash));
        return text;
    }

    std::string next() const {
        static std::atomic<unsigned> counter{0};
        char text[48];
        std::snprintf(text, sizeof text, "%s%lu-%x.tmp", prefix().c_str(), processId(), counter.fetch_add(1));
        return folder + text;
    }

    // The process id in a temporary file name of this target, or 0 for another name.
    unsigned long ownerOf(const std::string& name) const {
        const std::string head = prefix();
        if (name.size() <= head.size() + 4 || name.compare(0, head.size(), head) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0)
            return 0;
        const char* digits = name.c_str() + head.size();
        char* end = nullptr;
        unsigned long pid = std::strtoul(digits, &end, 10);
        return end != digits && *end == '-' ? pid : 0;
    }

    // Removes the temporary files of this target that processes now gone left behind.
    void removeAbandoned() const {
        std::vector<std::string> names;
#ifdef _WIN32
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder + prefix() + "*.tmp").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do
            names.emplace_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
#else
        DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
        if (!dir) return;
        while (const struct dirent* entry = ::readdir(dir))
            if (entry->d_name[0] == '.' && entry->d_name[1] == 'f') names.emplace_back(entry->d_name);
        ::closedir(dir);
#endif
        const unsigned long self = processId();
        for (const std::string& name : names) {
            unsigned long owner = ownerOf(name);
            if (owner != 0 && owner != self && processGone(owner)) removeFile(folder + name);
        }
    }
};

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

void removeAbandonedTemporaryFiles(const std::string& targetPath) {
    TemporaryNames(targetPath).removeAbandoned();
}

void removeLiveTemporaryFiles() {
    for (LiveSlot& slot : g_live) {
        if (slot.state.load() != 2) continue;
#ifdef _WIN32
        DeleteFileA(slot.path);
#else
        ::unlink(slot.path);
#endif
    }
}

AtomicFile::AtomicFile(std::string targetPath) : m_target(std::move(targetPath)) {}

AtomicFile::~AtomicFile() {
    if (m_file) std::fclose(m_file);
    if (!m_temp.empty()) removeFile(m_temp);
    unregisterLive(m_slot);
}

std::string AtomicFile::errorText() const {
    return m_error != 0 ? std::string(std::strerror(m_error)) : std::string();
}

bool AtomicFile::fail(int error) {
    if (m_error == 0) m_error = error;
    m_failed = true;
    return false;
}

bool AtomicFile::open() {
    if (m_file || m_committed) return false;
    m_error = 0;
    m_failed = false;
    m_inPlace = false;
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
        if (error != ERROR_FILE_NOT_FOUND) return fail(errnoOf(error));
        return openTemporary(nullptr);
    }
    if (GetFileType(probe) != FILE_TYPE_DISK) { // "NUL", "CON", a pipe: written where it is
        m_file = streamOf(probe);
        if (!m_file) return fail(EIO);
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
    if (handle == INVALID_HANDLE_VALUE) return fail(lastError());
    m_file = streamOf(handle);
    if (!m_file) return fail(EIO);
#else
    int fd = ::open(m_path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
    if (fd < 0) return fail(errno);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        int error = errno;
        ::close(fd);
        return fail(error);
    }
#endif
    m_inPlace = true;
    return true;
}

bool AtomicFile::openTemporary(const void* like) {
    const TemporaryNames names(m_path);
    names.removeAbandoned();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = names.next();
        // Listed before it exists, so that no moment is left in which a signal would leave it.
        m_slot = registerLive(temp);
#ifdef _WIN32
        (void)like;
        // Shared for deletion, so that the console handler can remove it while it is open.
        HANDLE handle = CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            int error = lastError();
            unregisterLive(m_slot);
            if (error == EEXIST) continue;
            return fail(error);
        }
        m_file = streamOf(handle);
#else
        const auto* info = static_cast<const struct stat*>(like);
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info ? 0600 : 0666);
        if (fd < 0) {
            int error = errno;
            unregisterLive(m_slot);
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
        m_file = ::fdopen(fd, "wb");
        if (!m_file) ::close(fd);
#endif
        if (!m_file) {
            removeFile(temp);
            unregisterLive(m_slot);
            return fail(EIO);
        }
        m_temp = std::move(temp);
        return true;
    }
    return fail(EEXIST);
}

bool AtomicFile::write(const void* data, size_t size) {
    if (!m_file || m_failed) return false;
    errno = 0;
    if (size != 0 && std::fwrite(data, 1, size, m_file) != size) return fail(lastError());
    return true;
}

bool AtomicFile::finish(bool sync) {
    if (!m_file) return false;
    bool ok = !m_failed;
    errno = 0;
    if (ok && std::fflush(m_file) != 0) ok = fail(lastError());
    if (ok && std::ferror(m_file)) ok = fail(EIO);
#ifdef _WIN32
    if (ok && sync && !m_inPlace && _commit(_fileno(m_file)) != 0) ok = fail(lastError());
#else
    if (ok && m_keepAttributes) {
        // Owner first: a change of owner clears the set-user-ID and set-group-ID bits. Where the
        // process may not give the file away, it still tries the group.
        const int fd = fileno(m_file);
        if (::fchown(fd, static_cast<uid_t>(m_uid), static_cast<gid_t>(m_gid)) != 0)
            (void)!::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(m_gid));
        (void)!::fchmod(fd, static_cast<mode_t>(m_mode));
    }
    // A device has nothing to make durable (fsync of /dev/null fails with EINVAL).
    if (ok && sync && ::fsync(fileno(m_file)) != 0 && !(m_inPlace && errno == EINVAL)) ok = fail(errno);
#endif
    if (std::fclose(m_file) != 0 && ok) ok = fail(lastError());
    m_file = nullptr;
    return ok;
}

bool AtomicFile::replaceTarget(bool sync) {
    if (m_inPlace) return true;
    if (!renameOver(m_temp, m_path)) return fail(lastError());
    m_temp.clear();
    unregisterLive(m_slot);
#ifndef _WIN32
    if (sync) syncFolderOf(m_path);
#else
    (void)sync;
#endif
    return true;
}

bool AtomicFile::commit(bool sync) {
    if (!m_file || m_committed) return false;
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
        error = errnoOf(why);
        return {};
#else
        if (::link(path.c_str(), kept.c_str()) == 0) return kept;
        if (errno == EEXIST) continue;
        if (errno == ENOENT) {
            found = false;
            return {};
        }
        // A file system without hard links: a copy, through the writer itself.
        FilePtr from = openRegularFile(path);
        AtomicFile copy(kept);
        bool copied = from && copy.open() && !copy.inPlace();
        char buffer[65536];
        size_t got = 0;
        while (copied && (got = std::fread(buffer, 1, sizeof buffer, from.get())) > 0)
            copied = copy.write(buffer, got);
        if (copied && !std::ferror(from.get()) && copy.commit(true)) return kept;
        error = copy.error() != 0 ? copy.error() : EIO;
        return {};
#endif
    }
    error = EEXIST;
    return {};
}

} // namespace

bool commitTogether(AtomicFile& first, AtomicFile& second, bool sync) {
    if (!first.m_file || !second.m_file || first.m_committed || second.m_committed) return false;
    bool finished = first.finish(sync);
    finished = second.finish(sync) && finished;
    if (!finished) return false;
#ifndef _WIN32
    EndingSignalsHeld held;
#endif
    bool found = false;
    int error = 0;
    const std::string kept = first.m_inPlace ? std::string() : keepEarlier(first.m_path, found, error);
    int keptSlot = kept.empty() ? -1 : registerLive(kept);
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
    unregisterLive(keptSlot);
    first.m_committed = second.m_committed = done;
    return done;
}

} // namespace faldrane
