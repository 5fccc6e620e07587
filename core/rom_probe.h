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
// The three places of the internal header's block that the probe reads (gba/include/faldrane_image.h).
constexpr uint64_t kLoRomHeaderOffset = INTERNAL_BLOCK_LOROM;
constexpr uint64_t kHiRomHeaderOffset = INTERNAL_BLOCK_HIROM;
constexpr uint64_t kExHiRomHeaderOffset = INTERNAL_BLOCK_EXHIROM;
constexpr size_t kHeaderBlockSize = INTERNAL_BLOCK_SIZE;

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

// Flags from the internal header candidates: only FLAG_MODE21, FLAG_PAL, FLAG_SRAM. A LoROM
// header decides; else an ExHiROM one (only a game larger than 4 MiB has one) and then a HiROM
// one give Mode 21; with none, the LoROM block gives PAL and SRAM. Bytes of a block past the end
// of the data count as 0.
uint32_t probeHeaderBlocks(std::span<const uint8_t> loRomBlock, std::span<const uint8_t> hiRomBlock,
                           std::span<const uint8_t> exHiRomBlock = {});
uint32_t probeRomHeader(const InputFile& file, uint32_t headerSkip);

// The internal header candidate that passes the probe's checks, in the order the probe takes
// them: LoROM, ExHiROM, HiROM; none when none does.
enum class HeaderPlace { None, LoRom, HiRom, ExHiRom };
HeaderPlace passingHeader(std::span<const uint8_t> loRomBlock, std::span<const uint8_t> hiRomBlock,
                          std::span<const uint8_t> exHiRomBlock = {});
// Where a candidate's block lies behind the copier header (LoROM's for none).
uint64_t headerBlockOffset(HeaderPlace place);

// The game's name in an internal header: 21 bytes ahead of the probe's block.
constexpr uint64_t kHeaderTitleBack = 0x10;
constexpr size_t kHeaderTitleSize = 21;
// The title the bytes hold when a reader can read it: printable ASCII with at least two
// letters, the spaces around it dropped; empty otherwise (Japanese titles in the console's own
// characters, or bytes that are no title).
std::string readableHeaderTitle(std::span<const uint8_t> titleBytes);

// The default title for a file name: the name without its extension, its underscores after the
// first character turned into spaces and one trailing space removed (setting it as a title then
// turns '|' into a space, GameSettings::setTitle). A name of at most 31 bytes loses what follows its last
// '.'; a longer name loses its extension and is cut behind the last whole word that fits in 31 bytes.
std::string titleFromFileName(std::string_view fileName);

// What reading one ROM file gives: the entry with its place and size only (folder, file name,
// headerSkip, settings.romSize, headerTitle), and the CRC-32 and probe flags of its bytes behind
// the copier header.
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
