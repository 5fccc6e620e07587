// Read-change-write updates of a whole file under an exclusive lock, so that two processes
// that update the same file one after the other each build on the other's result.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace faldrane {

// How long a save waits for another program to let go of a file's lock.
constexpr std::chrono::milliseconds kLockWait{30'000};

// The exclusive lock of one file, held from construction to destruction (flock on POSIX,
// LockFileEx on Windows); waits, at most `wait`, while another process or thread holds it.
//
// The lock is taken on "NAME.lock" beside the file, created empty when missing and never
// removed: the file itself is replaced by renaming a new file over it, and a lock on the
// replaced file would be a lock on a file no longer under that name, so a process waiting for
// it would go on with what it read before. The lock file stays the same file throughout. It is
// opened without following a link, and a lock path that is anything but a regular file (a link,
// a folder, a FIFO) is refused: a link there could otherwise make the program create or lock a
// file anywhere. Where the lock file cannot be created (a folder the user may not write to, in
// which a file can only be written in place) the file itself is locked. When no lock can be
// had, none is held, and error() says why.
class FileLock {
  public:
    explicit FileLock(const std::string& path, std::chrono::milliseconds wait = kLockWait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const;
    // Why no lock is held: "its lock faldrane.dat.lock is a symbolic link, not a regular file", ...
    const std::string& error() const { return m_error; }

  private:
#ifdef _WIN32
    void* m_handle;
#else
    int m_fd = -1;
#endif
    std::string m_error;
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
// change is not called. Without its lock nothing is read or written: WriteFailed, with the
// lock's error as the reason.
FileUpdate updateFileLocked(
    const std::string& path,
    const std::function<std::optional<std::string>(std::optional<std::string_view> text)>& change, bool sync);

} // namespace faldrane
