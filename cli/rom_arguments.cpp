#include "rom_arguments.h"

#include "report.h"

#include "core/file_info.h"
#include "core/file_info.h"
#include "core/path_text.h"
#include "core/rom_archive.h"
#include "core/rom_intake.h"
#ifdef FALDRANE_HAVE_ZIP
#include "zip/zip_archive.h"
#endif

#include <memory>

namespace faldrane::cli {

const ArchiveReader* archiveReader() {
#ifdef FALDRANE_HAVE_ZIP
    static const ZipReader reader;
    return &reader;
#else
    return nullptr;
#endif
}

std::optional<std::vector<std::string>> romArguments(const std::vector<std::string>& arguments) {
    const ArchiveReader* archives = archiveReader();
    std::vector<std::string> roms;
    for (const std::string& argument : arguments) {
        const bool folder = lookUpFile(argument).kind == FileKind::Folder;
        if (folder || (archives && isArchiveFile(argument, *archives))) {
            std::vector<std::string> failures;
            std::vector<std::string> inside = expandRomPaths({argument}, archives, &failures);
            for (const std::string& failure : failures)
                printError(failure);
            if (!failures.empty()) return std::nullopt;
            if (inside.empty()) {
                printError(
                    format(folder ? "%s: a folder without SNES ROMs" : "%s: a zip archive without SNES ROMs",
                           argument.c_str()));
                return std::nullopt;
            }
            roms.insert(roms.end(), inside.begin(), inside.end());
            continue;
        }
        if (std::optional<std::string_view> why = notRomFileReason(argument)) {
            printError(format("%s: not a SNES ROM (%.*s)", argument.c_str(), static_cast<int>(why->size()),
                              why->data()));
            return std::nullopt;
        }
        roms.push_back(argument);
    }
    return roms;
}

std::string absoluteRomPath(const std::string& path) {
    const ArchiveReader* archives = archiveReader();
    std::optional<MemberPlace> place = archives ? findMemberPlace(path, *archives) : std::nullopt;
    if (!place) return absolutePath(path);
    return memberPath(absolutePath(place->archivePath), place->member);
}

std::optional<uint64_t> romLength(const std::string& path) {
    const ArchiveReader* archives = archiveReader();
    if (std::optional<MemberPlace> place = archives ? findMemberPlace(path, *archives) : std::nullopt)
        return archives->memberSize(place->archivePath, place->member);
    const FileInfo info = lookUpFile(path);
    if (info.kind != FileKind::Regular) return std::nullopt;
    return info.size;
}

std::optional<std::string> romUnreadableReason(const std::string& path) {
    const ArchiveReader* archives = archiveReader();
    if (archives && findMemberPlace(path, *archives)) return std::nullopt;
    return unreadableReason(path);
}

RomFileName romFileName(const std::string& path) {
    std::optional<std::pair<std::string, std::string>> parts = splitPath(absoluteRomPath(path));
    if (!parts) return {};
    return {std::make_shared<const std::string>(parts->first), parts->second};
}

void reportUnscannedRom(const std::string& path, const ScanResult& result) {
    printError(format(result.failure == ScanResult::Failure::CannotOpen ? "can't open ROM %s: %s"
                                                                        : "can't read ROM %s: %s",
                      path.c_str(), result.reason.c_str()));
}

std::optional<std::vector<NamedScan>> scanRomArguments(const std::vector<std::string>& arguments) {
    std::optional<std::vector<std::string>> roms = romArguments(arguments);
    if (!roms) return std::nullopt;
    std::vector<NamedScan> scans;
    for (const std::string& rom : *roms) {
        RomFileName file = romFileName(rom);
        ScanResult scan = scanRomFile(std::move(file.folder), file.fileName, archiveReader());
        if (!scan) {
            reportUnscannedRom(rom, scan);
            return std::nullopt;
        }
        scans.push_back({rom, std::move(*scan)});
    }
    return scans;
}

} // namespace faldrane::cli
