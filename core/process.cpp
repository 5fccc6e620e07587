/*
 * Gives the process's own id and tells whether another id has stopped running, answering false in
 * doubt.
 */
#include "core/process.h"

#include <cerrno>
#include <climits>

#ifdef _WIN32
#include "core/windows_api.h"
#else
#include <csignal>
#include <unistd.h>
#endif

namespace faldrane {

unsigned long processId() {
#ifdef _WIN32
    return static_cast<unsigned long>(GetCurrentProcessId());
#else
    return static_cast<unsigned long>(::getpid());
#endif
}

bool processGone(unsigned long pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // Windows reports this error for an id that no process has; a refused access proves nothing
    // gone.
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    bool gone = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return gone;
#else
    // kill takes 0 and negative ids as process groups, so such values must not reach it.
    if (pid == 0 || pid > static_cast<unsigned long>(INT_MAX)) return false;
    // Signal 0 only checks that the process exists.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

} // namespace faldrane
