// Taking ROM files in, the same for the window and the command line: which files are SNES ROMs,
// the ROMs the paths a user names stand for (files, folders and zip archives opened up), every
// file left out with why, and the reading of each ROM on the scanner's threads, in order.
#pragma once

#include "core/file_info.h"
#include "core/rom_scanner.h"

#include <cstdint>
#include <memory>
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

// One ROM the paths stand for, named as they name it: a path given, a file in a folder given
// (folder, separator, its path below), or a ROM inside an archive (core/rom_archive.h).
struct IntakeRom {
    std::string path;
    std::optional<uint64_t> size; // its length on the disk or in the archive's directory, when known
    FileId id;                    // the file's, or the archive's, when the listing looked it up
};

// A file the paths name that gives no ROM.
struct IntakeRefusal {
    enum class Kind {
        NotRom,     // a file named itself that notRomReason refuses; reason is its kind ("text file")
        Unreadable, // a folder inside a folder, an entry of one or an archive that cannot be read
        NoRoms,     // a folder or an archive that holds no ROM
        // A file that may hold games but is no game of its own: an archive that no reader opens,
        // found in a folder, or a part of a ROM split into numbered files ("game.1", "game.2":
        // two or more files of one name in one folder whose extensions are numbers); reason is
        // "7-Zip archive", "part of a split ROM". The files around it are taken all the same.
        LeftOut,
    };
    Kind kind;
    size_t given;       // the place of the path it comes from among the paths given
    std::string path;   // the path named, or the folder or entry inside it that could not be read
    // NotRom, LeftOut: the kind of file ("text file"); Unreadable: a sentence that names the file
    // ("roms/a: can't read this folder: Permission denied"); NoRoms: "a folder without SNES ROMs",
    // "a zip archive without SNES ROMs".
    std::string reason;
};

struct IntakeOptions {
    const ArchiveReader* archives = nullptr; // none: archives are files that are not ROMs
    // Entries named by absolute paths, as the remembered list keeps them; the current folder is
    // looked up once.
    bool absoluteNames = false;
    // Scans keep the bytes of small files (RomScanner), for a build that writes them at once.
    bool keepData = false;
    unsigned threads = defaultScanThreads();
};

// The ROMs a list of paths stands for, read in its order.
class Intake {
  public:
    // Each path looked up once: a folder stands for the ROM files inside it, recursively, in
    // name order (compared by the path below it, letters without regard to case), files that are
    // no ROMs passed over; each archive (named, or found in a folder) for the ROMs inside it, in
    // its order, chosen by notRomReason on their own names and sizes. Any other path stands for
    // itself, unless notRomReason refuses it; reading tells what a missing file or a member
    // path holds. The parts of split ROMs are left out, wherever they come from.
    Intake(const std::vector<std::string>& paths, const IntakeOptions& options);
    // The ROMs as they are given (a remembered list).
    Intake(std::vector<IntakeRom> roms, const IntakeOptions& options);
    ~Intake();
    Intake(const Intake&) = delete;
    Intake& operator=(const Intake&) = delete;

    const std::vector<IntakeRom>& roms() const { return m_roms; }
    const std::vector<IntakeRefusal>& refused() const { return m_refused; }

    // The scan of roms()[index] (scanRomFile), waiting for it when it is under way; the first
    // take starts the reading of every ROM on the scanner's threads. Each is given once, its
    // entry with a folder text of its own.
    ScanResult take(size_t index);

  private:
    // The parts of split ROMs out of m_roms, into m_refused; givens: the path each ROM comes from.
    void takeOutSplitParts(const std::vector<size_t>& givens);

    std::vector<IntakeRom> m_roms;
    std::vector<IntakeRefusal> m_refused;
    IntakeOptions m_options;
    std::string m_currentFolder; // for absoluteNames
    std::unique_ptr<RomScanner> m_scanner;
};

} // namespace faldrane
