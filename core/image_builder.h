// Writing the cartridge image (core/image_format.h) from complete game entries.
#pragma once

#include "file_error.h"
#include "game_entry.h"
#include "image_format.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace faldrane {

class ArchiveReader;

// The image a quick build writes into the start-up folder.
inline constexpr const char* kDefaultImageName = "Faldrane.GBA";
constexpr uint64_t kSizeLimit = 33'554'432; // 32 MiB
constexpr uint64_t kEstimatePerGame = 68;   // romSize + 68 per row of the list

// The one test of the size limit, for every estimate (the window's total, the command line's
// running estimate and the image about to be written): at or above the limit is too large.
constexpr bool fitsSizeLimit(uint64_t estimate) {
    return estimate < kSizeLimit;
}

// Start value of the running size estimate: the sum of the built-in pieces' sizes.
uint64_t builtinEstimate(const BuiltinPieces& pieces);
// What one game adds to the running size estimate: its ROM size and kEstimatePerGame.
inline uint64_t gameEstimate(const GameEntry& entry) {
    return entry.settings.romSize + kEstimatePerGame;
}

// What writing an image takes beside its games.
struct ImageJob {
    std::string startDir; // where override files are looked for
    BuiltinPieces pieces;
    // Reports progress: bytes written so far and the bytes expected in all (optional).
    std::function<void(uint64_t done, uint64_t total)> progress;
    // Reads the entries that are ROMs inside archives (GameEntry::member); without one they are
    // left out as files that cannot be opened.
    const ArchiveReader* archives = nullptr;
};

enum class ImageStatus {
    Ok,
    OutputRefused,    // the output is an input, one of the program's own files or a ROM: nothing written
    CannotOpenOutput, // the output file (its temporary file) cannot be created
    WriteFailed,      // a write, flush or the final rename failed
    ReadFailed,       // an override or ROM file could not be read whole
    NoGameReadable,   // not one game's ROM file opened: nothing was written
    OutOfMemory,      // the buffer for a file's bytes could not be had: nothing was written
    TooLarge,         // the estimate with the pieces as written reaches the size limit: nothing was written
    Stopped,          // the games' source stopped the run (it says why): nothing was written
};

// A written game that keeps its saves (FLAG_SRAM): its place among the games given and the bytes
// of save memory its data asks for (save_size in gba/include/faldrane_image.h).
struct SavingGame {
    size_t entry = 0;
    uint32_t saveSize = 0;
};

struct ImageResult {
    ImageStatus status = ImageStatus::Ok;
    // The file the failure concerns: the output, the ROM or override file that could not be
    // read, or the file the output would have overwritten; with why the output could not be
    // written ("Permission denied"), when known.
    FileError failure;
    std::vector<Piece> missing; // pieces with neither an override file nor built-in bytes
    size_t gamesWritten = 0;
    uint64_t bytesWritten = 0;
    uint64_t estimate = 0;               // for TooLarge: the running estimate with the pieces as written
    std::vector<SavingGame> savingGames; // in image order
    explicit operator bool() const { return status == ImageStatus::Ok; }
};

// Writes an image one game at a time through a temporary file beside outputPath, replacing
// outputPath only when every byte is written: begin() checks the size limit and writes the
// pieces, addGame() each game in list order, finish() the game count and puts the file in place.
// An image whose running estimate, with each override file in place of its built-in piece,
// reaches the size limit is refused before anything is written. A game whose ROM file cannot be
// opened is left out; a piece that is missing is left out and listed in the result. A patch
// text applies as if written in upper case; the run changes no entry. Each ROM file is read
// once. After a failure every call gives it again.
class ImageWriter {
  public:
    ImageWriter(const std::string& outputPath, const ImageJob& job);
    ~ImageWriter();
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // gamesEstimate: what the games add to the running estimate (gameEstimate of each);
    // gamesBytes: the bytes they will take in the image (a header and romSize each).
    bool begin(uint64_t gamesEstimate, uint64_t gamesBytes);
    // data: the bytes of the ROM file when they were read already (RomScan::data), else the
    // game is read from its file or archive.
    bool addGame(const GameEntry& entry, std::span<const uint8_t> data = {});
    // Stops the run with a failure of the caller's: nothing is put in place.
    void stop(ImageStatus status, std::string path);
    ImageResult finish();

  private:
    class Run;
    std::unique_ptr<Run> m_run;
};

// The whole image of the entries, in list order, through an ImageWriter.
ImageResult writeImage(const std::string& outputPath, const ImageJob& job,
                       const std::vector<const GameEntry*>& entries);

} // namespace faldrane
