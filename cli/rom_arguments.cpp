#include "rom_arguments.h"

#include "input_file.h"
#include "report.h"

#include "core/rom_archive.h"
#include "core/file_io.h"
#include "core/rom_intake.h"
#include "core/utf8_path.h"
#ifdef FALDRANE_HAVE_ZIP
#include "zip/zip_archive.h"
#endif

#include <filesystem>
#include <memory>
#include <system_error>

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
    std::vector<LeftOutFile> leftOut;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(pathFromUtf8(argument), ec);
        if (folder || (archives && isArchiveFile(argument, *archives))) {
            std::vector<std::string> failures;
            std::vector<std::string> inside = expandRomPaths({argument}, archives, &failures, &leftOut);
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
    // The parts of a split ROM, named themselves or found, are no games of their own.
    roms = expandRomPaths(roms, nullptr, nullptr, &leftOut);
    for (const LeftOutFile& file : leftOut)
        printWarning(format("%s: left out (%.*s)", file.path.c_str(), static_cast<int>(file.reason.size()),
                            file.reason.data()));
    if (roms.empty() && !arguments.empty()) {
        printError("no ROM file is left to add");
        return std::nullopt;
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
    std::error_code ec;
    const std::filesystem::path file = pathFromUtf8(path);
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    return size;
}

std::optional<std::string> romUnreadableReason(const std::string& path) {
    const ArchiveReader* archives = archiveReader();
    if (archives && findMemberPlace(path, *archives)) return std::nullopt;
    return unreadableReason(path);
}

namespace {

// Why the scan of a readable ROM path gave nothing: for a ROM inside an archive the archive's
// reason, else `otherwise`.
std::string scanFailure(const std::string& path, const std::string& otherwise) {
    const ArchiveReader* archives = archiveReader();
    std::optional<MemberPlace> place = archives ? findMemberPlace(path, *archives) : std::nullopt;
    std::string error;
    if (!place || scanArchiveMember(*place, *archives, error)) return otherwise;
    return error;
}

} // namespace

RomFileName romFileName(const std::string& path) {
    std::optional<std::pair<std::string, std::string>> parts = splitPath(absoluteRomPath(path));
    if (!parts) return {};
    return {std::make_shared<const std::string>(parts->first), parts->second};
}

void reportUnscannedRom(const std::string& path) {
    if (std::optional<std::string> why = romUnreadableReason(path))
        printError(format("can't open ROM %s: %s", path.c_str(), why->c_str()));
    else
        printError(format("can't read ROM %s: %s", path.c_str(),
                          scanFailure(path, "not a ROM file that fits the image format").c_str()));
}

std::optional<std::vector<NamedScan>> scanRomArguments(const std::vector<std::string>& arguments) {
    std::optional<std::vector<std::string>> roms = romArguments(arguments);
    if (!roms) return std::nullopt;
    std::vector<NamedScan> scans;
    for (const std::string& rom : *roms) {
        RomFileName file = romFileName(rom);
        std::optional<RomScan> scan = scanRomFile(std::move(file.folder), file.fileName, archiveReader());
        if (!scan) {
            reportUnscannedRom(rom);
            return std::nullopt;
        }
        scans.push_back({rom, std::move(*scan)});
    }
    return scans;
}

} // namespace faldrane::cli
