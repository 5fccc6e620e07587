// The one writer of every file a user owns.
#pragma once

#include "core/file_info.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace faldrane {

// The file a write to path reaches: the end of its chain of symbolic links, a link to a file
// not there yet naming that file; the path itself where it is no link (always, on Windows).
// False, with the errno in `error` (ELOOP, ...), when the chain cannot be followed. The output
// checks resolve an output with it, so that they and the writer always mean the same file.
bool followLinks(std::string& path, int& error);

// A regular file is written to a temporary file in its folder that replaces it only once every
// byte is written and flushed, so a failure leaves the earlier file whole and no partial file
// behind. What the target is stays as it was:
// - a symbolic link stays a link: the file its chain of links ends at is replaced;
// - a device, a FIFO or another file that is no regular file is written in place, as an
//   ordinary open for writing would (a build to /dev/null goes nowhere, the device stays);
// - the replacing file gets the permission bits, and where the process may set them the owner
//   and group, of the file it replaces;
// - a file the process may not write fails as opening it for writing would (EACCES);
// - a writable file in a folder that cannot take the temporary file is written in place, with
//   no protection against a failure half-way.
// The temporary file's name is short (core/temporary_files.h) so that any valid target name
// works. An interrupt, a termination or a hang-up removes the temporary files of the process
// before it ends by the signal; one left by a process that was killed outright is removed by
// the next write of the same target. On Linux the system is asked to start writing the bytes
// to the disk as they come, so that a commit that syncs waits for little.
class AtomicFile {
  public:
    explicit AtomicFile(std::string targetPath);
    ~AtomicFile(); // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open(); // settles how the target is written and opens it
    // Each write appends; all are false once any write has failed.
    bool write(const void* data, size_t size);
    // Writes over bytes already written, at offset from the start.
    bool writeAt(uint64_t offset, const void* data, size_t size);
    enum class Copy { Done, NotHere, ReadFailed, WriteFailed };
    // Appends length bytes of file from offset, copied inside the kernel (Linux); NotHere, with
    // nothing written, where the system cannot; ReadFailed when the file ends early.
    Copy copyFrom(const InputFile& file, uint64_t offset, uint64_t length);
    uint64_t written() const { return m_written; } // the bytes appended so far
    bool commit(bool sync); // flush (and sync to the disk when asked), close, rename over the target
    const std::string& targetPath() const { return m_target; }

    // The reason of the first failure, as an errno value (EACCES, ENOSPC, ESPIPE, ...); 0 while none.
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
    bool finish(bool sync); // sync and close
    bool openInPlace(bool truncate);
    bool openTemporary(const void* like); // like: the file's status to copy, or null for a new file
    bool replaceTarget(bool sync);
    void wrote(uint64_t size); // counts appended bytes and starts their writeback
    void closeHandle();

    class Writeback;

    std::string m_target;
    std::string m_path; // the file written: the target, or the end of its chain of links
    std::string m_temp;
    InputFile::Handle m_handle = InputFile::kNone;
    int m_slot = -1; // its place in the process's table of live temporary files
    int m_error = 0;
    bool m_failed = false;
    bool m_committed = false;
    bool m_inPlace = false;
    bool m_keepAttributes = false; // the replaced file's mode, owner and group below (POSIX)
    unsigned m_mode = 0;
    long long m_uid = -1, m_gid = -1;
    uint64_t m_written = 0;
    uint64_t m_writebackFrom = 0; // the bytes before this were handed to the disk's writeback
    std::unique_ptr<Writeback> m_writeback;
};

bool commitTogether(AtomicFile& first, AtomicFile& second, bool sync);

} // namespace faldrane
