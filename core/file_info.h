// What a path names, and a regular file opened for reading: the one place that tells a regular
// file from a folder, a device or a missing file, and says why in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace faldrane {

// A file's identity on its volume: the same for every path, link or hard link that reaches it.
struct FileId {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool known = false;
    friend bool operator==(const FileId& a, const FileId& b) {
        return a.known && b.known && a.volume == b.volume && a.index == b.index;
    }
};

enum class FileKind {
    Missing,   // no file of that name
    Regular,   // a file of bytes
    Folder,
    Fifo,
    Device,
    Socket,
    Other,     // anything else a system has (a link, where one is asked about as itself)
    Unknown,   // could not be looked up (no permission for a folder on the way, a path too long)
};

struct FileInfo {
    FileKind kind = FileKind::Missing;
    uint64_t size = 0; // of a regular file
    FileId id;
    int error = 0; // for Missing and Unknown: the errno of the failed look-up
};

// The file the path names, links followed: one look-up.
FileInfo lookUpFile(const std::string& path);

// Why a path of that kind is no regular file to read: the system's words for a failed look-up
// ("No such file or directory", "Permission denied"), "is a folder", "is a FIFO, not a regular
// file", "is a device, not a regular file", "is a socket, not a regular file" or "is not a
// regular file"; "" for a regular file.
std::string notRegularReason(const FileInfo& info);

// Why the path cannot be opened as a regular file to read (notRegularReason), or nothing when
// it can.
std::optional<std::string> unreadableReason(const std::string& path);

// One entry of a folder: its name, and what it is: a folder as itself (a link to a folder is
// not walked into), anything else through its links (a link whose file is gone: Missing).
struct FolderEntry {
    std::string name;
    FileInfo info;
    bool link = false;
};

// The entries of the folder at path, "." and ".." left out, in the system's order; nothing,
// with the errno in `error`, when the folder cannot be read.
std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error);

// A regular file open for reading; a path that names anything else does not open, and is
// never waited on (a FIFO without a writer, a device).
class InputFile {
  public:
    InputFile() = default;
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    explicit operator bool() const { return m_handle != kNone; }
    // Why the file did not open, as notRegularReason words it ("" when it did).
    const std::string& reason() const { return m_reason; }
    // Its size and identity when it was opened.
    const FileInfo& info() const { return m_info; }
    uint64_t size() const { return m_info.size; }

    // Reads up to size bytes at offset, fewer only where the file ends; nothing on a read error,
    // with its reason in errno.
    std::optional<size_t> readAt(uint64_t offset, void* into, size_t size) const;
    // The size now, which differs from size() when the file changed since it was opened.
    std::optional<uint64_t> currentSize() const;

#ifdef _WIN32
    using Handle = void*;
    static constexpr Handle kNone = nullptr;
#else
    using Handle = int;
    static constexpr Handle kNone = -1;
#endif
    // The system's handle, for copies inside the kernel.
    Handle handle() const { return m_handle; }

  private:
    Handle m_handle = kNone;
    FileInfo m_info;
    std::string m_reason;
};

} // namespace faldrane
