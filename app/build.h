// One build of a cartridge image, the same for the window and the command line: the output
// checks, the image, the settings database and the remembered list, in that order, with one
// result that each front end turns into its own messages.
#pragma once

#include "app/output_check.h"
#include "core/game_entry.h"
#include "core/image_builder.h"
#include "store/settings_database.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace faldrane {

// The games of a build, in list order: the entries of the window's list, made long before, or
// the command line's ROMs, each read while the game before it is written.
class BuildGames {
  public:
    virtual ~BuildGames() = default;
    virtual size_t count() const = 0;
    // What the games add to the running estimate, and the bytes they take in the image (a
    // header and romSize each), from what is known before they are written.
    virtual uint64_t estimate() const = 0;
    virtual uint64_t bytes() const = 0;
    // The files the games are read from (ROM files, the archives of ROMs inside them).
    virtual void addFiles(std::vector<ReadFile>& files) const = 0;
    // Game i, asked for once each in order, with the bytes of its ROM file when they were read
    // already; none stops the build with ImageStatus::Stopped (the source knows why).
    virtual const GameEntry* game(size_t index, std::span<const uint8_t>& data) = 0;
};

// Games that are entries already.
class ListedGames : public BuildGames {
  public:
    explicit ListedGames(std::vector<const GameEntry*> entries) : m_entries(std::move(entries)) {}
    size_t count() const override { return m_entries.size(); }
    uint64_t estimate() const override;
    uint64_t bytes() const override;
    void addFiles(std::vector<ReadFile>& files) const override;
    const GameEntry* game(size_t index, std::span<const uint8_t>& data) override;

  private:
    std::vector<const GameEntry*> m_entries;
};

struct BuildRequest {
    ImageJob image; // startDir: override files; "faldrane.ini" and "faldrane.dat" lie beside them
    std::string outputPath;
    std::string configPath;   // "faldrane.ini": the remembered list
    std::string databasePath; // "faldrane.dat"
    bool remember = false;    // record the list in section "romlist" once the image is in place
    SettingsDatabase* database = nullptr; // saved to databasePath after the image (none: not saved)
    // Files the build read beside the ROMs and its own files (a list of ROMs): never the output.
    std::vector<std::string> inputs;
};

// Whether a file was written: not tried (the build stopped before, or nothing asked for it),
// written, or failed.
enum class Written { NotTried, Yes, Failed };

// A game whose save slice overlaps earlier games' slices because the cartridge's save memory is
// full (gba/include/faldrane_image.h): it and they overwrite each other's saves. Entries are
// places in BuildResult::games.
struct SharedSave {
    size_t entry = 0;
    std::vector<size_t> with; // in image order
};

struct BuildResult {
    ImageResult image; // failure.path: for OutputRefused the file the output would have overwritten
    // The games given to the image, in order (those left out as their files were gone included).
    std::vector<const GameEntry*> games;
    std::vector<SharedSave> sharedSaves; // of an image that is in place, in image order
    OutputConflict::Kind conflict = OutputConflict::Kind::Input; // and which kind of file it is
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
        return image.status == ImageStatus::Ok && (database != Written::Failed || databaseUnreadable());
    }
};

// Runs the build of the games. Never throws: running out of memory gives ImageStatus::OutOfMemory.
BuildResult buildImage(const BuildRequest& request, BuildGames& games);

// The save slices of the games that keep saves, in image order, as the emulator image lays them
// out: the games whose slices overlap earlier ones, with those.
std::vector<SharedSave> sharedSaves(const std::vector<SavingGame>& games);

// One line per game of result.sharedSaves, for both front ends:
// "TITLE" shares save memory with "OTHER" (and "MORE"...): the 32 KiB are full.
std::vector<std::string> sharedSaveLines(const BuildResult& result);

} // namespace faldrane
