// A drop as the shell hands it over: a DROPFILES block with zero-terminated UTF-16 paths,
// built in memory so that tests can send WM_DROPFILES without a real drag. The paths are given
// in UTF-8, the programs' ANSI code page, and DragQueryFileA gives them back in it.
#pragma once

#include "ui/win32/builder_window.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace faldrane::ui::win32::testing {

inline std::wstring wideFromUtf8(const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// The receiver of WM_DROPFILES releases the handle (DragFinish).
inline HDROP makeDrop(const std::vector<std::string>& paths) {
    std::wstring names;
    for (const std::string& p : paths) {
        names += wideFromUtf8(p);
        names += L'\0';
    }
    names += L'\0';
    const size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

} // namespace faldrane::ui::win32::testing
