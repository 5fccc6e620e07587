#include "rom_list.h"

#include "input_file.h"

#include "core/utf8_path.h"
#include "core/whole_file.h"

#include <algorithm>
#include <filesystem>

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
        std::filesystem::path path = pathFromUtf8(line);
        if (path.is_relative() && !folder.empty()) path = pathFromUtf8(folder) / path;
        paths.push_back(utf8FromPath(path));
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
    return parseRomList(file.text(), utf8FromPath(pathFromUtf8(listPath).parent_path()));
}

} // namespace faldrane::cli
