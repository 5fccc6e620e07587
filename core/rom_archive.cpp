/*
 * Links paths that run through an archive with the bytes inside it. findMemberPlace splits such a
 * path into archive and member, memberPath builds it, and memberPlaceOf recovers the place from an
 * entry. scanArchiveMember unpacks the member through the reader and fills a RomScan that keeps
 * the bytes.
 */
#include "core/rom_archive.h"

#include "core/file_info.h"
#include "core/path_text.h"

#include <algorithm>

namespace faldrane {

std::optional<std::string_view> memberNameProblem(std::string_view name) {
    if (name.empty()) return "an empty name";
    if (name.front() == '/') return "an absolute name";
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return "a drive letter";
    if (name.find('\\') != std::string_view::npos) return "a backslash";
    // Whole components are compared, so "a/../b" is refused while "a..b" passes.
    for (size_t start = 0; start <= name.size();) {
        size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return "a \"..\" folder";
        start = end + 1;
    }
    return std::nullopt;
}

MemberPlace memberPlaceOf(const GameEntry& entry) {
    std::string path = entry.path();
    // Cuts the member and its separator off by length, as the separators inside may differ from
    // member's '/': "/roms/set.zip/Game.smc" loses 9 characters and leaves "/roms/set.zip". The
    // min keeps a short path from wrapping below zero.
    path.resize(path.size() - std::min(path.size(), entry.member.size() + 1));
    return MemberPlace{std::move(path), entry.member};
}

std::optional<RomScan> scanArchiveMember(const MemberPlace& place, const ArchiveReader& reader,
                                         FileError& error) {
    if (std::optional<std::string_view> problem = memberNameProblem(place.member)) {
        error = {place.archivePath,
                 "no member can be named \"" + place.member + "\" (" + std::string(*problem) + ")"};
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes =
        reader.read(place.archivePath, place.member, kMaxMemberSize, error);
    if (!bytes) return std::nullopt;
    std::optional<std::pair<std::string, std::string>> parts = splitPath(place.archivePath);
    RomScan scan;
    GameEntry& entry = scan.entry;
    entry.folder = std::make_shared<const std::string>(parts ? parts->first : std::string("."));
    entry.fileName = memberPath(parts ? parts->second : place.archivePath, place.member);
    entry.member = place.member;
    scanBytes(scan, *bytes);
    // The size must be taken before the bytes are moved away.
    scan.keptSize = bytes->size();
    auto owner = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
    // Points at the bytes but shares ownership of the whole vector, which lives as long as any
    // copy of kept.
    scan.kept = std::shared_ptr<const uint8_t>(owner, owner->data());
    return scan;
}

std::string memberPath(std::string_view archivePath, std::string_view member) {
    std::string path = joinPath(archivePath, member);
    // Starts behind the archive's own path, which stays as given.
    for (size_t at = archivePath.size() + 1; at < path.size(); ++at)
        if (path[at] == '/') path[at] = kPathSeparator;
    return path;
}

// Tries the folders from left to right and looks on the disk only for names the reader accepts. A
// folder called "set.zip" is passed over and the search goes on. The last component is never
// tested, so a path to the archive itself gives nothing.
std::optional<MemberPlace> findMemberPlace(std::string_view path, const ArchiveReader& reader) {
    size_t nameStart = 0;
    for (size_t at = 0; at < path.size(); ++at) {
        if (!isPathSeparator(path[at])) continue;
        std::string_view name = path.substr(nameStart, at - nameStart);
        nameStart = at + 1;
        if (name.empty() || !reader.isArchiveName(name)) continue;
        std::string archive(path.substr(0, at));
        if (lookUpFile(archive).kind != FileKind::Regular) continue;
        std::string member(path.substr(at + 1));
        for (char& c : member)
            if (isPathSeparator(c)) c = '/';
        if (member.empty()) return std::nullopt;
        return MemberPlace{std::move(archive), std::move(member)};
    }
    return std::nullopt;
}

} // namespace faldrane
