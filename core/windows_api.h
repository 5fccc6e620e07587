// <windows.h> without its min/max macros and its rarely used parts, for the files that call the
// Win32 API. Include it inside the file's own _WIN32 branch.
#ifndef FALDRANE_CORE_WINDOWS_API_H
#define FALDRANE_CORE_WINDOWS_API_H

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#endif
