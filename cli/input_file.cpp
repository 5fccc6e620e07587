/*
 * Finds out why a path can't be read as a regular file, by opening it and then asking what kind of
 * file it is, and turns paths into absolute ones.
 */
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
    // Cleared first, so that a nonzero errno after fopen comes from fopen and not from an earlier
    // call.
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
        // Opening a socket fails with ENXIO, which gives no descriptor to ask, so the path itself
        // is looked up to name the cause.
        if (errno == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode))
            return std::string("is a socket, not a regular file");
        return lastErrorText();
    }
    struct stat info;
    // Asks about the open descriptor, not the path, so the answer holds for the very file that was
    // opened.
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

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec) return path;
    // Works on the text alone: "a/../b" becomes "b" even where "a" is a symbolic link to
    // elsewhere.
    return full.lexically_normal().make_preferred().string();
}

} // namespace faldrane::cli
