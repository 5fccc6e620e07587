// Small RAII helpers over the C stream functions, shared by every reader and writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace faldrane {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for binary reading; a folder, a device or a missing file gives null.
FilePtr openRegularFile(const std::string& path);

// folder + separator + name.
std::string joinPath(std::string_view folder, std::string_view name);

// Splits at the last path separator (on Windows '\\' or '/'): {folder, name}; nullopt when
// there is none.
std::optional<std::pair<std::string, std::string>> splitPath(std::string_view path);

// Length of an open file in bytes (64-bit seek), leaving the position at the end.
std::optional<uint64_t> fileLength(std::FILE* file);

// Seeks to an absolute 64-bit offset.
bool seekTo(std::FILE* file, uint64_t offset);

// The file a write to path reaches: the end of its chain of symbolic links, a link to a file
// not there yet naming that file; the path itself where it is no link (always, on Windows).
// False, with the errno in `error` (ELOOP, ...), when the chain cannot be followed.
bool followLinks(std::string& path, int& error);

// The one writer of every file a user owns. A regular file is written to a temporary file in
// its folder that replaces it only once every byte is written and flushed, so a failure leaves
// the earlier file whole and no partial file behind. What the target is stays as it was:
// - a symbolic link stays a link: the file its chain of links ends at is replaced;
// - a device, a FIFO or another file that is no regular file is written in place, as an
//   ordinary open for writing would (a build to /dev/null goes nowhere, the device stays);
// - the replacing file gets the permission bits, and where the process may set them the owner
//   and group, of the file it replaces;
// - a file the process may not write fails as opening it for writing would (EACCES);
// - a writable file in a folder that cannot take the temporary file is written in place, with
//   no protection against a failure half-way.
// The temporary file's name is short (".fd", a hash of the name, the process id and a counter)
// so that any valid target name works. An interrupt, a termination or a hang-up removes the
// temporary files of the process before it ends by the signal; one left by a process that
// was killed outright is removed by the next write of the same target.
class AtomicFile {
  public:
    explicit AtomicFile(std::string targetPath);
    ~AtomicFile(); // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open(); // settles how the target is written and opens it
    std::FILE* stream() const { return m_file; }
    bool write(const void* data, size_t size); // false once any write has failed
    bool commit(bool sync);                    // flush (and fsync when asked), close, rename over the target
    const std::string& targetPath() const { return m_target; }

    // The reason of the first failure, as an errno value (EACCES, ENOSPC, ...); 0 while none.
    int error() const { return m_error; }
    // The reason in words ("Permission denied"), or "" while none.
    std::string errorText() const;
    // True when the target is written where it is, without a temporary file.
    bool inPlace() const { return m_inPlace; }

    // Replaces both targets with their new contents, or neither: when a step fails, both keep
    // their earlier contents. Signals that end the process wait until both are in place.
    friend bool commitTogether(AtomicFile& first, AtomicFile& second, bool sync);

  private:
    bool fail(int error);
    bool finish(bool sync); // flush, sync and close the stream
    bool openInPlace(bool truncate);
    bool openTemporary(const void* like); // like: the file's status to copy, or null for a new file
    bool replaceTarget(bool sync);

    std::string m_target;
    std::string m_path; // the file written: the target, or the end of its chain of links
    std::string m_temp;
    std::FILE* m_file = nullptr;
    int m_slot = -1; // its place in the process's list of live temporary files
    int m_error = 0;
    bool m_failed = false;
    bool m_committed = false;
    bool m_inPlace = false;
    bool m_keepAttributes = false; // the replaced file's mode, owner and group below (POSIX)
    unsigned m_mode = 0;
    long long m_uid = -1, m_gid = -1;
};

bool commitTogether(AtomicFile& first, AtomicFile& second, bool sync);

// Removes the temporary file of every AtomicFile of this process that is still open; safe to
// call from a signal handler. The handlers for SIGINT, SIGTERM and SIGHUP (on Windows the
// console's Ctrl-C, Ctrl-Break and close events) call it; they are set up by the first
// temporary file, and only where the signal's action is still the default.
void removeLiveTemporaryFiles();

// Removes the temporary files that writers of targetPath left behind when they were killed
// outright (their process is gone). Opening an AtomicFile does it too; a save that finds
// nothing to write calls this instead.
void removeAbandonedTemporaryFiles(const std::string& targetPath);

} // namespace faldrane
