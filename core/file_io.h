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

// Writes a file through a temporary file in the same folder that replaces the target only once
// every byte is written and flushed, so a failure leaves an earlier file whole and no partial
// file behind.
class AtomicFile {
public:
    explicit AtomicFile(std::string targetPath);
    ~AtomicFile(); // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();                 // creates the temporary file
    std::FILE* stream() const { return m_file; }
    bool write(const void* data, size_t size); // false once any write has failed
    bool commit(bool sync);      // flush (and fsync when asked), close, rename over the target
    const std::string& targetPath() const { return m_target; }

private:
    std::string m_target;
    std::string m_temp;
    std::FILE* m_file = nullptr;
    bool m_failed = false;
    bool m_committed = false;
};

} // namespace faldrane
