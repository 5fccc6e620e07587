#include "input_file.h"

#include "report.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace faldrane::cli {

std::optional<std::string> unreadableReason(const std::string& path) {
#ifdef _WIN32
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (std::filesystem::is_directory(status)) return std::string("is a folder");
    errno = 0;
    std::FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) return errno != 0 ? lastErrorText() : std::string("cannot be opened");
    std::fclose(probe);
    if (!std::filesystem::is_regular_file(status)) return std::string("is not a regular file");
    return std::nullopt;
#else
    // Opened without waiting: a FIFO with no writer would otherwise hold the command for good.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        struct stat info;
        if (errno == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return std::string("is a socket, not a regular file");
        return lastErrorText();
    }
    struct stat info;
    int statted = ::fstat(fd, &info);
    ::close(fd);
    if (statted != 0) return lastErrorText();
    if (S_ISREG(info.st_mode)) return std::nullopt;
    if (S_ISDIR(info.st_mode)) return std::string("is a folder");
    if (S_ISFIFO(info.st_mode)) return std::string("is a FIFO, not a regular file");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return std::string("is a device, not a regular file");
    return std::string("is not a regular file");
#endif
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
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return path;
    return full.lexically_normal().make_preferred().string();
}

} // namespace faldrane::cli
