#include "input_file.h"

#include "report.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace faldrane::cli {

std::optional<std::string> unreadableReason(const std::string& path) {
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) return std::string("is a folder");
    errno = 0;
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) return errno != 0 ? lastErrorText() : std::string("cannot be opened");
    std::fclose(probe);
    if (!std::filesystem::is_regular_file(status)) return std::string("is not a regular file");
    return std::nullopt;
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return path;
    return full.lexically_normal().make_preferred().string();
}

} // namespace faldrane::cli
