// The cartridge image: emulator image, four graphics blocks, game count, and per game a
// 64-byte header followed by its (patched, padded) ROM data.
#pragma once

#include "clean_title.h"
#include "game_entry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane {

class SettingsLookup;

constexpr size_t kGameHeaderSize = 64;
// The image a quick build writes into the start-up folder.
inline constexpr const char* kDefaultImageName = "Faldrane.GBA";
constexpr uint64_t kSizeLimit = 33'554'432; // 32 MiB: an estimate at or above it is refused
constexpr uint64_t kEstimatePerGame = 68;   // romSize + 68 per row of the list

// The five pieces ahead of the game count, in image order.
enum class Piece { Emulator, BackgroundBin, BackgroundPal, FontBin, FontPal };
constexpr std::array<Piece, 5> kPieces = {Piece::Emulator, Piece::BackgroundBin, Piece::BackgroundPal,
                                          Piece::FontBin, Piece::FontPal};

// The override file's name in the start-up folder ("faldrane_debug.bin", "background.bin", ...).
std::string_view overrideFileName(Piece piece);
// Whether the piece carries a 32-bit length field in front of it (all but the emulator image).
constexpr bool hasLengthField(Piece piece) { return piece != Piece::Emulator; }

// The built-in bytes of the five pieces.
struct BuiltinPieces {
    std::span<const uint8_t> emulator, backgroundBin, backgroundPal, fontBin, fontPal;
    std::span<const uint8_t> bytes(Piece piece) const;
};

// Start value of the running size estimate: the sum of the built-in pieces' sizes.
uint64_t builtinEstimate(const BuiltinPieces& pieces);
// What one game adds to the running size estimate: its ROM size and kEstimatePerGame.
inline uint64_t gameEstimate(const GameEntry& entry) {
    return entry.settings.romSize + kEstimatePerGame;
}

// The words of a game header behind its title field, in header order; each is a little-endian
// 32-bit word.
enum HeaderWord : size_t {
    kWordRomSize,
    kWordCrc,
    kWordFlags,
    kWordExtraSettings,
    kWordScrollAddress,
    kWordScrollAddress2,
    kWordScrollScale, // 8.8 fixed point
    kWordScrollOffset,
    kHeaderWordCount
};
constexpr size_t headerWordOffset(HeaderWord word) {
    return kTitleSize + 4 * size_t{word};
}
static_assert(headerWordOffset(kHeaderWordCount) == kGameHeaderSize);

// The 64-byte header of one game, as written into the image.
std::array<uint8_t, kGameHeaderSize> makeGameHeader(const GameSettings& settings, uint32_t romSize);

// p percent as the header's 8.8 fixed-point scale: negative as 0, p * 256 / 100 truncated,
// held to INT32_MAX where the result does not fit 32 bits.
int32_t convertScale(int32_t percent);

// Writes one configuration key; the front ends pass the private-profile writer of store/.
using ProfileWriter = std::function<bool(const char* section, const char* key, const char* value,
                                         const char* file)>;

struct ImageJob {
    std::vector<const GameEntry*> entries; // in list order
    bool remember = false;                 // record the list in section "romlist"
    std::string startDir;                  // where override files are looked for
    std::string configPath;                // "faldrane.ini"
    BuiltinPieces pieces;
    ProfileWriter writeProfileString;      // used only when remember is set
    // Shows the one warning of a build ("Required file missing.", caption "Warning").
    std::function<void(const char* text, const char* caption)> warn;
    // Reports progress: bytes written so far and the bytes expected in all (optional).
    std::function<void(uint64_t done, uint64_t total)> progress;
    // When set, the entries hold only place and size (measureGameEntry) and each one's settings
    // are made through this database (settingsForRom) while the image is written, from a scan
    // of its file read ahead on other threads. The database sees them in list order; on a
    // failure the entries not yet reached are made from their files all the same, so that it
    // ends as though every entry had been made before the image (files that cannot be opened
    // are left out of it).
    SettingsLookup* database = nullptr;
    TitleRule titleRule = TitleRule::FileName; // the titles of games the database does not know
};

enum class ImageStatus {
    Ok,
    CannotOpenOutput, // the output file (its temporary file) cannot be created
    WriteFailed,      // a write, flush or the final rename failed
    ReadFailed,       // an override or ROM file could not be read whole
    NoGameReadable,   // not one game's ROM file opened: nothing was written
};

struct ImageResult {
    ImageStatus status = ImageStatus::Ok;
    std::string path;          // the file the failure concerns (output, ROM or override file)
    size_t gamesWritten = 0;
    uint64_t bytesWritten = 0;
    explicit operator bool() const { return status == ImageStatus::Ok; }
};

// Writes the whole image to outputPath through a temporary file beside it, replacing outputPath
// only when every byte is written. Patch texts of written games are upper-cased in place.
ImageResult writeImage(const std::string& outputPath, const ImageJob& job);

} // namespace faldrane
