// One build of a cartridge image, the same for the window and the command line: the output
// checks, the image, the settings database and the remembered list, in that order, with one
// result that each front end turns into its own messages.
#pragma once

#include "app/output_check.h"
#include "core/game_entry.h"
#include "core/image_builder.h"
#include "store/settings_database.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace faldrane {

struct BuildRequest {
    std::vector<const GameEntry*> entries; // in list order, settings complete
    std::string outputPath;
    std::string startDir;     // override files; "faldrane.ini" and "faldrane.dat" lie beside them
    std::string configPath;   // "faldrane.ini": the remembered list
    std::string databasePath; // "faldrane.dat"
    bool remember = false;    // record the list in section "romlist" once the image is in place
    BuiltinPieces pieces;
    SettingsDatabase* database = nullptr; // saved to databasePath after the image (none: not saved)
    // Reports progress: bytes written so far and the bytes expected in all (optional).
    std::function<void(uint64_t done, uint64_t total)> progress;
    // Reads the entries that are ROMs inside archives (GameEntry::member).
    const ArchiveReader* archives = nullptr;
    // Files the build read beside the ROMs and its own files (a list of ROMs): never the output.
    std::vector<std::string> inputs;
};

enum class BuildStatus {
    Ok,
    OutputRefused,     // the output is an input, one of the program's own files or a ROM: nothing written
    CannotWriteOutput, // the image could not be created or written whole
    CannotReadInput,   // an override or ROM file could not be read whole
    NoGameReadable,    // not one game's ROM file opened
    OutOfMemory,       // memory ran out: the build stopped where it was
    TooLarge,          // with the override pieces as they are, the estimate reaches the size limit
};

// Whether a file was written: not tried (the build stopped before, or nothing asked for it),
// written, or failed.
enum class Written { NotTried, Yes, Failed };

// A game whose save slice overlaps earlier games' slices because the cartridge's save memory is
// full (gba/include/faldrane_image.h): it and they overwrite each other's saves. Entries are
// indexes into BuildRequest::entries.
struct SharedSave {
    size_t entry = 0;
    std::vector<size_t> with; // in image order
};

struct BuildResult {
    BuildStatus status = BuildStatus::Ok; // of the image
    // The file the status concerns: the output, the ROM or override file that could not be read,
    // or the file the output would have overwritten (and which kind of file it is).
    std::string path;
    OutputConflict::Kind conflict = OutputConflict::Kind::Input;
    std::string reason;               // for CannotWriteOutput: why, in the system's words, when known
    std::vector<Piece> missingPieces; // pieces with neither an override file nor built-in bytes
    size_t gamesWritten = 0;
    uint64_t bytesWritten = 0;
    uint64_t estimate = 0;                      // for TooLarge: the estimate with the pieces as written
    std::vector<SharedSave> sharedSaves;        // of an image that is in place, in image order
    Written database = Written::NotTried;       // "faldrane.dat", after any image that was begun
    DatabaseSave databaseSave;                  // what its save found, when it was tried
    Written rememberedList = Written::NotTried; // "faldrane.ini", after an image that is in place
    // The database was not saved because the file there could not be read: it is left as it is.
    bool databaseUnreadable() const {
        return database == Written::Failed && databaseSave.status == DatabaseSave::Status::Unreadable;
    }
    // The image is in place and the settings of the run saved, or left unsaved because the
    // database file could not be read.
    bool complete() const {
        return status == BuildStatus::Ok && (database != Written::Failed || databaseUnreadable());
    }
};

// Runs the build. Never throws: running out of memory gives BuildStatus::OutOfMemory.
BuildResult buildImage(const BuildRequest& request);

// The save slices of the games that keep saves, in image order, as the emulator image lays them
// out: the games whose slices overlap earlier ones, with those.
std::vector<SharedSave> sharedSaves(const std::vector<SavingGame>& games);

// One line per game of result.sharedSaves, for both front ends:
// "TITLE" shares save memory with "OTHER" (and "MORE"...): the 32 KiB are full.
std::vector<std::string> sharedSaveLines(const BuildRequest& request, const BuildResult& result);

} // namespace faldrane
