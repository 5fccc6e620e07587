// The ROM files the command line names: folders and zip archives opened up, files that are not
// ROMs refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/rom_scanner.h"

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
// is read or written.
std::optional<std::vector<std::string>> romArguments(const std::vector<std::string>& arguments);

// The ROM path made absolute (absolutePath), except that the name of a ROM inside an archive
// stays exactly as written: it names a member, not a place on the disk.
std::string absoluteRomPath(const std::string& path);

// The length of the ROM a path names, from the disk or the archive's directory, without
// reading it; nothing when it cannot be told (the scan then finds out why).
std::optional<uint64_t> romLength(const std::string& path);

// Why a ROM path cannot be read: unreadableReason for a file of its own; nothing for a ROM
// inside an archive (core/rom_archive.h), whose scan tells (scanFailure).
std::optional<std::string> romUnreadableReason(const std::string& path);

// The file a ROM path names, split into its folder (shared) and name, as the scanner takes it:
// absolute, a member's name as written.
RomFileName romFileName(const std::string& path);

// Reports why a ROM path gave no scan: "can't open ROM PATH: REASON" for one that cannot be
// opened, else "can't read ROM PATH: REASON" (for a ROM inside an archive, the archive's reason).
void reportUnscannedRom(const std::string& path, const ScanResult& result);

// A ROM read for a command, with the path that named it (an argument, or a file inside a folder
// or an archive that an argument named).
struct NamedScan {
    std::string path;
    RomScan scan;
};

// The ROMs the arguments name, as build takes them (romArguments: folders and archives opened
// up, files that are not ROMs refused), each read as build reads it; nullopt after reporting
// the first that cannot be read.
std::optional<std::vector<NamedScan>> scanRomArguments(const std::vector<std::string>& arguments);

} // namespace faldrane::cli
