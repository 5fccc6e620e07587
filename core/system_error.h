// The system's reasons for a failure, as errno values on every platform.
#pragma once

#include <string>

namespace faldrane {

// The reason of the last failed system call: errno, or on Windows the thread's last error
// mapped onto errno (EACCES, ENOENT, ENOSPC, ...); EIO when there is none.
int lastSystemError();

#ifdef _WIN32
// A Windows error code (GetLastError) as the errno value that says the same.
int errnoOfWindowsError(unsigned long error);
#endif

// The reason in words: "Permission denied", "No such file or directory", ...
std::string errorText(int error);

} // namespace faldrane
