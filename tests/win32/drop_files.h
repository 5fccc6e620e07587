// A drop as the shell hands it over: a DROPFILES block with zero-terminated ANSI paths,
// built in memory so that tests can send WM_DROPFILES without a real drag.
#pragma once

#include "ui/win32/builder_window.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace faldrane::ui::win32::testing {

// The receiver of WM_DROPFILES releases the handle (DragFinish).
inline HDROP makeDrop(const std::vector<std::string>& paths) {
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& p : paths)
        size += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = FALSE;
    char* at = reinterpret_cast<char*>(header) + sizeof(DROPFILES);
    for (const std::string& p : paths) {
        std::memcpy(at, p.c_str(), p.size() + 1);
        at += p.size() + 1;
    }
    *at = '\0';
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace faldrane::ui::win32::testing
