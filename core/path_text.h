// Paths as the program keeps them: UTF-8 text with the platform's separators. Every path inside
// the program is such text, from the arguments, dialogs and files it reads to the system calls
// that take it (on Windows through the UTF-8 code page the programs run in).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace faldrane {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// '/', and on Windows '\\' too.
constexpr bool isPathSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// folder + separator + name.
std::string joinPath(std::string_view folder, std::string_view name);

// folder and name with one separator between them, as a folder's listing names its entries:
// a folder given with a separator at its end ("/", "C:\\", "roms/") gets no second one.
std::string pathInFolder(std::string_view folder, std::string_view name);

// Splits at the last path separator: {folder, name}; nullopt when there is none.
std::optional<std::pair<std::string, std::string>> splitPath(std::string_view path);

// The name behind the last separator (the whole path when there is none).
std::string_view pathName(std::string_view path);

// Whether the path names the same place from any current folder ("/x"; "C:\x" or "\\server\x").
bool isAbsolutePath(std::string_view path);

// The process's current folder, or "." when it cannot be had.
std::string currentFolder();

// The path made absolute against folder (the current folder, as currentFolder() gives it),
// "." and ".." taken out by the text alone and separators made single and the platform's own:
// the form the remembered list keeps. On Windows the system completes a relative path from its
// own current folders (one per drive), and folder is not used.
std::string absolutePath(std::string_view path, const std::string& folder);
inline std::string absolutePath(std::string_view path) {
    return absolutePath(path, currentFolder());
}

} // namespace faldrane
