// Turning one SNES ROM file into a GameEntry: copier header, CRC-32, header probe, defaults.
#pragma once

#include "clean_title.h"
#include "game_entry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane {

class ArchiveReader;
class InputFile;

// The settings database as ROM probing uses it; implemented by store's SettingsDatabase.
class SettingsLookup {
  public:
    virtual ~SettingsLookup() = default;
    virtual const GameSettings* Find(uint32_t crc) const = 0;
    virtual void Store(const GameSettings& settings) = 0;
};

constexpr uint32_t kCopierHeaderSize = 512;
constexpr uint64_t kLoRomHeaderOffset = 0x7FD0;
constexpr uint64_t kHiRomHeaderOffset = 0xFFD0;
constexpr size_t kHeaderBlockSize = 48;

// The standard CRC-32 (IEEE 802.3, reflected 0xEDB88320, preset and final complement).
// crc32Update continues a running CRC: crc32Update(crc32Update(0, a), b) == crc32(a + b).
uint32_t crc32Update(uint32_t crc, std::span<const uint8_t> data);
inline uint32_t crc32(std::span<const uint8_t> data) {
    return crc32Update(0, data);
}

// n rounded up to a multiple of 4.
constexpr uint64_t padTo4(uint64_t n) {
    return (n + 3) & ~uint64_t{3};
}

// Length of the open file rounded up to a multiple of 4.
uint64_t paddedFileLength(const InputFile& file);

// CRC-32 of the bytes from offset to the real end of the file (fill bytes not included);
// an offset at or past the end gives 0. A failing read ends the CRC with the bytes read.
uint32_t fileCrc32(const InputFile& file, uint64_t offset);

// 512 when the padded length modulo 32,768 is 512 or more, else 0.
constexpr uint32_t headerSkipFor(uint64_t paddedLength) {
    return (paddedLength & 0x7FFF) >= kCopierHeaderSize ? kCopierHeaderSize : 0;
}

// romSize of a ROM of that length in bytes: its padded length less the copier header.
constexpr uint64_t romSizeFor(uint64_t length) {
    return padTo4(length) - headerSkipFor(padTo4(length));
}

// Flags from the two internal header candidates: only FLAG_MODE21, FLAG_PAL, FLAG_SRAM.
// Bytes of a block past the end of the data count as 0.
uint32_t probeHeaderBlocks(std::span<const uint8_t> loRomBlock, std::span<const uint8_t> hiRomBlock);
uint32_t probeRomHeader(const InputFile& file, uint32_t headerSkip);

// The default title for a file name ('|' becomes a space, see GameSettings::setTitle).
std::string titleFromFileName(std::string_view fileName);

// What reading one ROM file gives: the entry with its place and size only (folder, file name,
// headerSkip, settings.romSize), and the CRC-32 and probe flags of its bytes behind the copier
// header.
struct RomScan {
    GameEntry entry;
    uint32_t crc = 0;
    uint32_t probeFlags = 0;
    // The file's bytes, copier header and all, when the scan was asked to keep them and the file
    // is small (at most kKeptDataMax); none otherwise.
    std::shared_ptr<const uint8_t> kept;
    size_t keptSize = 0;
    std::span<const uint8_t> data() const { return {kept.get(), kept ? keptSize : 0}; }
};

// The largest file whose bytes a scan keeps: where opening and reading a file cost more than
// its bytes, it is read once, for its entry and its image alike.
constexpr uint64_t kKeptDataMax = uint64_t{1} << 20;

// The scan of a file's bytes held in memory: entry (placed already) gets its copier header and
// romSize, the scan the CRC-32 and probe flags of the bytes behind the header.
void scanBytes(RomScan& scan, std::span<const uint8_t> file);

// A scan, or why there is none.
struct ScanResult {
    enum class Failure {
        None,
        CannotOpen, // the file could not be opened as a regular file
        CannotRead, // it opened, or lies in an archive, but gives no ROM that fits the format
    };
    std::optional<RomScan> scan;
    Failure failure = Failure::None;
    std::string reason; // "Permission denied", "is a folder", "x.zip: damaged, cannot be unpacked", ...

    explicit operator bool() const { return scan.has_value(); }
    RomScan& operator*() { return *scan; }
    RomScan* operator->() { return &*scan; }
};

// The reason of a file that opens but is too long for the format's 32-bit sizes.
inline constexpr const char* kDoesNotFitText = "not a ROM file that fits the image format";

// Reads folder + name through; no scan exactly where makeGameEntry gives nullopt. With an
// archive reader, a path that names a ROM inside an archive (core/rom_archive.h) is read from
// there. With keepData, the bytes of a small file stay in the scan.
ScanResult scanRomFile(std::shared_ptr<const std::string> folder, std::string_view fileName,
                       const ArchiveReader* archives = nullptr, bool keepData = false);

// The entry a scan makes: settings from the database or defaults stored in it at once, romSize
// from the scan.
GameEntry entryFromScan(RomScan scan, SettingsLookup& database, TitleRule rule = TitleRule::FileName);

// A new entry for folder + name, settings from the database or defaults stored in it at once;
// nullopt when the file cannot be opened as a regular file (or is too long for the format).
std::optional<GameEntry> makeGameEntry(std::shared_ptr<const std::string> folder, std::string_view fileName,
                                       SettingsLookup& database, TitleRule rule = TitleRule::FileName,
                                       const ArchiveReader* archives = nullptr);

} // namespace faldrane
