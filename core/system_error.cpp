/*
 * Brings system failures to one set of numbers, errno values, so that callers handle them alike on
 * both platforms. On Windows the thread's last error passes through a table; elsewhere errno is
 * taken directly, and either value can then be put into words.
 */
#include "core/system_error.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "core/windows_api.h"
#endif

namespace faldrane {

#ifdef _WIN32
int errnoOfWindowsError(unsigned long error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    default:
        // Codes not listed, 0 included, become EIO, so the result still reads as a failure.
        return EIO;
    }
}

int lastSystemError() {
    return errnoOfWindowsError(GetLastError());
}
#else
int lastSystemError() {
    return errno != 0 ? errno : EIO;
}
#endif

std::string errorText(int error) {
    return std::strerror(error);
}

} // namespace faldrane
