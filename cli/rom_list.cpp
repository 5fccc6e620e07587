#include "rom_list.h"


#include "core/path_text.h"
#include "core/whole_file.h"

#include <algorithm>

namespace faldrane::cli {

namespace {

// Far above any list of games that fits an image.
constexpr uint64_t kMaxListSize = uint64_t{16} << 20;

std::string_view trimmed(std::string_view line) {
    constexpr std::string_view kBlank = " \t\r";
    size_t first = line.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(kBlank) - first + 1);
}

// A path of the list as the system would take it from the list's folder.
std::string againstFolder(std::string_view path, const std::string& folder) {
    if (folder.empty() || isAbsolutePath(path)) return std::string(path);
#ifdef _WIN32
    // "\x" names a place on the folder's drive, "D:x" one on another drive.
    if (isPathSeparator(path.front())) return folder.substr(0, folder.size() >= 2 && folder[1] == ':' ? 2 : 0) + std::string(path);
    if (path.size() >= 2 && path[1] == ':') return std::string(path);
#endif
    return pathInFolder(folder, path);
}

} // namespace

std::vector<std::string> parseRomList(std::string_view text, const std::string& folder) {
    // A byte-order mark, as some editors on Windows write, is not part of the first path.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> paths;
    while (!text.empty()) {
        size_t newline = text.find('\n');
        std::string_view line = trimmed(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty() || line.front() == '#') continue;
        paths.push_back(againstFolder(line, folder));
    }
    return paths;
}

std::optional<std::vector<std::string>> readRomList(const std::string& listPath, std::string& why) {
    WholeFile file = readWholeFile(listPath, kMaxListSize);
    if (file.status != WholeFile::Status::Read) {
        why = file.reason;
        return std::nullopt;
    }
    // A path ends at a NUL for the system: the rest of such a line would name another file.
    if (size_t nul = file.text().find('\0'); nul != std::string_view::npos) {
        const std::string_view before = file.text().substr(0, nul);
        const size_t line = static_cast<size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
        why = "line " + std::to_string(line) + " holds a NUL byte, which no path can hold";
        return std::nullopt;
    }
    std::optional<std::pair<std::string, std::string>> parts = splitPath(listPath);
    return parseRomList(file.text(), parts ? (parts->first.empty() ? std::string(1, kPathSeparator) : parts->first)
                                           : std::string());
}

} // namespace faldrane::cli
