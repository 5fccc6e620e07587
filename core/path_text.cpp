/*
 * Works on paths as text: joinPath, pathInFolder, splitPath and pathName never touch the disk, so
 * a path need not exist. currentFolder asks the system, and absolutePath does so on Windows;
 * elsewhere it joins a relative path to the given folder and then normalises the text itself.
 * Where the system gives no answer, a fallback comes back instead of an error.
 */
#include "core/path_text.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#ifdef _WIN32
#include "core/windows_api.h"
#else
#include <climits>
#include <unistd.h>
#endif

namespace faldrane {

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    path += kPathSeparator;
    path += name;
    return path;
}

std::string pathInFolder(std::string_view folder, std::string_view name) {
    if (folder.empty() || !isPathSeparator(folder.back())) return joinPath(folder, name);
    std::string path(folder);
    path += name;
    return path;
}

namespace {

size_t lastSeparator(std::string_view path) {
#ifdef _WIN32
    return path.find_last_of("\\/");
#else
    return path.find_last_of('/');
#endif
}

} // namespace

// The separator belongs to neither half: "roms/a.smc" gives {"roms", "a.smc"}, "/a.smc" an empty
// folder, and "roms/" an empty name.
std::optional<std::pair<std::string, std::string>> splitPath(std::string_view path) {
    const size_t at = lastSeparator(path);
    if (at == std::string_view::npos) return std::nullopt;
    return std::pair<std::string, std::string>(std::string(path.substr(0, at)), std::string(path.substr(at + 1)));
}

std::string_view pathName(std::string_view path) {
    const size_t at = lastSeparator(path);
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

bool isAbsolutePath(std::string_view path) {
#ifdef _WIN32
    if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1])) return true;
    // "C:x" is not absolute, since it depends on the current folder of drive C; hence the
    // separator in third place.
    return path.size() >= 3 && path[1] == ':' && isPathSeparator(path[2]);
#else
    return !path.empty() && path[0] == '/';
#endif
}

std::string currentFolder() {
#ifdef _WIN32
    DWORD size = GetCurrentDirectoryA(0, nullptr);
    std::string folder(size, '\0');
    // The first call's size counts the closing NUL and the second call's result does not, so any
    // result but size - 1 means failure or a folder that changed in between.
    if (size == 0 || GetCurrentDirectoryA(size, folder.data()) != size - 1) return ".";
    folder.resize(size - 1);
    return folder;
#else
    std::string folder(PATH_MAX, '\0');
    // ERANGE means the buffer was too short, so it doubles; a failure with more than 1 MiB ends
    // the tries.
    while (!::getcwd(folder.data(), folder.size())) {
        if (errno != ERANGE || folder.size() > (size_t{1} << 20)) return ".";
        folder.resize(folder.size() * 2);
    }
    folder.resize(folder.find('\0'));
    return folder;
#endif
}

std::string absolutePath(std::string_view path, [[maybe_unused]] const std::string& folder) {
#ifdef _WIN32
    const std::string given(path);
    DWORD size = GetFullPathNameA(given.c_str(), 0, nullptr, nullptr);
    std::string full(size, '\0');
    if (size == 0) return given;
    DWORD length = GetFullPathNameA(given.c_str(), size, full.data(), nullptr);
    // A length that reaches size means the buffer no longer sufficed and holds no usable path.
    if (length == 0 || length >= size) return given;
    full.resize(length);
    return full;
#else
    std::string whole = isAbsolutePath(path) ? std::string(path) : joinPath(folder, path);
    // The names between separators, with "." and ".." worked out; a path ending in a separator,
    // ".", or a ".." that took a name away, keeps a separator at its end.
    std::vector<std::string_view> names;
    bool trailing = false;
    const std::string_view text(whole);
    // The bound is <= so that a path ending in '/' yields one last empty name, which sets
    // trailing. "/roms/../x/." drops roms, keeps x and becomes "/x/".
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('/', start), text.size());
        const std::string_view name = text.substr(start, end - start);
        trailing = name.empty() || name == "." || name == "..";
        if (name == "..") {
            if (!names.empty()) names.pop_back();
            else trailing = false; // above the root is the root
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    // The names are views into whole, which must stay unchanged until they are joined here.
    std::string normal;
    normal.reserve(whole.size());
    for (std::string_view name : names)
        normal.append("/").append(name);
    // With no names left the result is the root, "/", even where trailing is false, as for "/..".
    if (normal.empty() || trailing) normal += '/';
    return normal;
#endif
}

} // namespace faldrane
