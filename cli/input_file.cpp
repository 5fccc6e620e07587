#include "input_file.h"

#include "report.h"

#include "core/utf8_path.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace faldrane::cli {

std::optional<std::string> unreadableReason(const std::string& path) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(pathFromUtf8(path), ec);
    if (std::filesystem::is_directory(status)) return std::string("is a folder");
    errno = 0;
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) return errno != 0 ? lastErrorText() : std::string("cannot be opened");
    std::fclose(probe);
    if (!std::filesystem::is_regular_file(status)) return std::string("is not a regular file");
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, uint64_t maxSize,
                                                  std::string& why) {
    if (std::optional<std::string> reason = unreadableReason(path)) {
        why = *reason;
        return std::nullopt;
    }
    FilePtr file = openRegularFile(path);
    std::optional<uint64_t> length = file ? fileLength(file.get()) : std::nullopt;
    if (!length) {
        why = "cannot be read";
        return std::nullopt;
    }
    if (*length > maxSize) {
        why = format("is too large (%llu bytes)", static_cast<unsigned long long>(*length));
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(*length));
    if (!seekTo(file.get(), 0) || std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        why = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(pathFromUtf8(path), ec);
    if (ec) return path;
    return utf8FromPath(full.lexically_normal().make_preferred());
}

} // namespace faldrane::cli
