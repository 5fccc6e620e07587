// The ROM files the command line names: folders and zip archives opened up, files that are not
// ROMs refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace faldrane {
class ArchiveReader;
}

namespace faldrane::cli {

// The reader of zip archives where the build has one, else none.
const ArchiveReader* archiveReader();

// The arguments with each folder replaced by the ROM files inside it and each zip archive by
// the ROMs inside it (expandRomPaths). A file named itself that is not a SNES ROM, a folder or
// an archive without one, and an archive that cannot be read are reported on standard error
// ("faldrane-cli: readme.txt: not a SNES ROM (text file)") and give nullopt, before anything
// is read or written. Archives of other kinds in a folder and the parts of split ROMs are left
// out with a warning each ("faldrane-cli: warning: roms/big.1: left out (part of a split ROM)").
std::optional<std::vector<std::string>> romArguments(const std::vector<std::string>& arguments);

// Why a ROM path cannot be read: unreadableReason for a file of its own; nothing for a ROM
// inside an archive (core/rom_archive.h), whose scan tells (scanFailure).
std::optional<std::string> romUnreadableReason(const std::string& path);

// Why the scan of a readable ROM path gave nothing: for a ROM inside an archive the archive's
// reason, else `otherwise`.
std::string scanFailure(const std::string& path, const std::string& otherwise);

} // namespace faldrane::cli
