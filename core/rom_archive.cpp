#include "core/rom_archive.h"

#include "core/file_io.h"
#include "core/utf8_path.h"

#include <filesystem>
#include <system_error>

namespace faldrane {

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

} // namespace

std::string memberPath(std::string_view archivePath, std::string_view member) {
    std::string path = joinPath(archivePath, member);
    for (size_t at = archivePath.size() + 1; at < path.size(); ++at)
        if (path[at] == '/') path[at] = kPathSeparator;
    return path;
}

std::optional<MemberPlace> findMemberPlace(std::string_view path, const ArchiveReader& reader) {
    size_t nameStart = 0;
    for (size_t at = 0; at < path.size(); ++at) {
        if (!isSeparator(path[at])) continue;
        std::string_view name = path.substr(nameStart, at - nameStart);
        nameStart = at + 1;
        if (name.empty() || !reader.isArchiveName(name)) continue;
        std::string archive(path.substr(0, at));
        std::error_code ec;
        if (!std::filesystem::is_regular_file(pathFromUtf8(archive), ec)) continue;
        std::string member(path.substr(at + 1));
        for (char& c : member)
            if (isSeparator(c)) c = '/';
        if (member.empty()) return std::nullopt;
        return MemberPlace{std::move(archive), std::move(member)};
    }
    return std::nullopt;
}

} // namespace faldrane
