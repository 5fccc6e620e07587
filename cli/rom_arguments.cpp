#include "rom_arguments.h"

#include "input_file.h"
#include "report.h"

#include "core/rom_archive.h"
#include "core/rom_intake.h"
#include "core/utf8_path.h"
#ifdef FALDRANE_HAVE_ZIP
#include "zip/zip_archive.h"
#endif

#include <filesystem>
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

std::optional<std::string> romUnreadableReason(const std::string& path) {
    std::optional<std::string> why = unreadableReason(path);
    const ArchiveReader* archives = archiveReader();
    if (!why || !archives) return why;
    if (findMemberPlace(path, *archives)) return std::nullopt;
    return why;
}

std::string scanFailure(const std::string& path, const std::string& otherwise) {
    const ArchiveReader* archives = archiveReader();
    std::optional<MemberPlace> place = archives ? findMemberPlace(path, *archives) : std::nullopt;
    std::string error;
    if (!place || scanArchiveMember(*place, *archives, error)) return otherwise;
    return error;
}

} // namespace faldrane::cli
