// Read-change-write updates of a whole file under an exclusive lock, so that two processes
// that update the same file one after the other each build on the other's result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace faldrane {

// The exclusive lock of one file, held from construction to destruction (flock on POSIX,
// LockFileEx on Windows); waits while another process or thread holds it.
//
// The lock is taken on "NAME.lock" beside the file, created empty when missing and never
// removed: the file itself is replaced by renaming a new file over it, and a lock on the
// replaced file would be a lock on a file no longer under that name, so a process waiting for
// it would go on with what it read before. The lock file stays the same file throughout. Where
// it cannot be created (a folder the user may not write to, in which a file can only be written
// in place) the file itself is locked. When neither can be opened, no lock is held.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const;

  private:
#ifdef _WIN32
    void* m_handle;
#else
    int m_fd = -1;
#endif
};

// The name of the lock file of path.
std::string lockFilePath(const std::string& path);

struct FileUpdate {
    enum class Status {
        Written,     // the new text is in place
        Unchanged,   // change asked for no write
        Unreadable,  // the file is there but could not be read whole; it was left alone
        WriteFailed, // the new text could not be written; the file is as it was
    };
    Status status = Status::Unchanged;
    std::string reason; // for Unreadable and WriteFailed: why, in the system's words
    std::string text;   // for Written: the text now in the file

    bool ok() const { return status == Status::Written || status == Status::Unchanged; }
};

// Under the lock of path: reads the file whole and gives its text to change (none when the file
// is missing), then writes the text change returns through a temporary file that replaces
// the file once complete (flushed to the disk first when sync is set). change returns none to
// leave the file as it is. An existing file that cannot be read whole is never replaced:
// change is not called.
FileUpdate updateFileLocked(
    const std::string& path,
    const std::function<std::optional<std::string>(std::optional<std::string_view> text)>& change, bool sync);

} // namespace faldrane
