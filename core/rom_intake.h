// Which files the commands that add games take as SNES ROMs, and the ROM files a folder holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane {

class ArchiveReader;

// Why a file is not a SNES ROM, judged by its name and size: its extension names another kind
// of file ("text file", "picture", ...), or it holds no ROM data ("empty file", "nothing behind
// its copier header"). Any other file is taken, so that small test ROMs and unusual extensions
// keep working.
std::optional<std::string_view> notRomReason(std::string_view fileName, uint64_t fileSize);

// The extensions (lower case, without the dot) of the names that say SNES ROM, and zip archive
// last: the files the open dialog offers as ROMs, in any case.
inline constexpr std::string_view kRomExtensions[] = {"smc", "sfc", "swc", "fig", "zip"};
bool hasRomName(std::string_view fileName);

// notRomReason for a file on disk. Nothing when its size cannot be looked up: opening it
// decides then.
std::optional<std::string_view> notRomFileReason(const std::string& path);

// A file that expandRomPaths left out although it may hold games, and why.
struct LeftOutFile {
    std::string path;
    std::string_view reason; // "7-Zip archive", "part of a split ROM"
};

// The paths with each folder replaced by the files inside it, recursively, in name order
// (compared by path, letters without regard to case), leaving out the files notRomReason
// refuses; a folder inside that cannot be read, or a file whose kind cannot be looked up (a
// path too long for the system), adds nothing and is named in `failures`. With an archive
// reader, each archive (named, or found in a folder) is then replaced by the ROMs inside it,
// in the archive's order, named by memberPath (core/rom_archive.h) and chosen by notRomReason
// on their own names and sizes; an archive that cannot be read adds nothing, and why goes to
// `failures`. Other paths stay as they are, in their place.
// Left out too, and named in `leftOut`: archives in a folder that no reader opens (.7z, .gz,
// ...), and the parts of ROMs split into numbered files ("game.1", "game.2": two or more files
// of one name in one folder whose extensions are numbers), wherever they come from.
std::vector<std::string> expandRomPaths(const std::vector<std::string>& paths,
                                        const ArchiveReader* archives = nullptr,
                                        std::vector<std::string>* failures = nullptr,
                                        std::vector<LeftOutFile>* leftOut = nullptr);

// Whether the path is a regular file that the reader takes as an archive.
bool isArchiveFile(const std::string& path, const ArchiveReader& archives);

} // namespace faldrane
