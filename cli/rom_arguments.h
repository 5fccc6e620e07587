// The ROM files the command line names, taken in as every front end takes them (app/intake.h).
#pragma once

#include "app/intake.h"

#include <optional>
#include <string>
#include <vector>

namespace faldrane {
class ArchiveReader;
}

namespace faldrane::cli {

// The reader of zip archives where the build has one, else none.
const ArchiveReader* archiveReader();

// How the command line takes ROMs in: archives opened, entries named by absolute paths.
IntakeOptions intakeOptions();

// Reports on standard error what the intake refused of the first argument that stops the
// command ("faldrane-cli: readme.txt: not a SNES ROM (text file)", "faldrane-cli: roms: a
// folder without SNES ROMs", or why a folder or archive inside could not be read) and gives
// false; otherwise warns of each file left out ("faldrane-cli: warning: roms/big.1: left out
// (part of a split ROM)"), and gives false when nothing is left of the `given` arguments.
bool acceptedAll(const Intake& intake, size_t given);

// Reports why a ROM path gave no scan: "can't open ROM PATH: REASON" for one that cannot be
// opened, else "can't read ROM PATH: REASON" (for a ROM inside an archive, the archive's reason).
void reportUnscannedRom(const std::string& path, const ScanResult& result);

// A ROM read for a command, with the path that named it (an argument, or a file inside a folder
// or an archive that an argument named).
struct NamedScan {
    std::string path;
    RomScan scan;
};

// The ROMs the arguments name, as build takes them, each read as build reads it; nullopt after
// reporting the first refusal or the first ROM that cannot be read.
std::optional<std::vector<NamedScan>> scanRomArguments(const std::vector<std::string>& arguments);

} // namespace faldrane::cli
