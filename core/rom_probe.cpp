#include "core/rom_probe.h"

#include "core/file_io.h"
#include "core/rom_archive.h"

#include <algorithm>
#include <array>
#include <memory>

namespace faldrane {

namespace {

constexpr size_t kCrcBlockSize = size_t{256} << 10;

constexpr size_t kMapModeByte = 5;
constexpr size_t kSramSizeByte = 8;
constexpr size_t kCountryByte = 9;
constexpr size_t kResetHighByte = 45;

uint8_t byteAt(std::span<const uint8_t> block, size_t index) {
    return index < block.size() ? block[index] : 0;
}

bool blockPasses(std::span<const uint8_t> block, uint8_t layout) {
    return (byteAt(block, kMapModeByte) & 0xE9) == layout && byteAt(block, kResetHighByte) >= 0x80 &&
           byteAt(block, kSramSizeByte) < 8;
}

// Reads up to one block at offset; bytes past the end of the file stay 0.
std::array<uint8_t, kHeaderBlockSize> readBlock(std::FILE* file, uint64_t offset) {
    std::array<uint8_t, kHeaderBlockSize> block{};
    if (seekTo(file, offset)) {
        size_t got = std::fread(block.data(), 1, block.size(), file);
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(got), block.end(), uint8_t{0});
    }
    std::clearerr(file);
    return block;
}

// The open file and its entry with place and size only.
struct Measured {
    FilePtr file;
    GameEntry entry;
};

std::optional<Measured> openAndMeasure(std::shared_ptr<const std::string> folder, std::string_view fileName) {
    std::string path = joinPath(folder ? std::string_view(*folder) : std::string_view(), fileName);
    FilePtr file = openRegularFile(path);
    if (!file) return std::nullopt;
    std::optional<uint64_t> padded = paddedFileLength(file.get());
    if (!padded) return std::nullopt;
    uint32_t headerSkip = headerSkipFor(*padded);
    uint64_t romSize = *padded - headerSkip;
    if (romSize > UINT32_MAX) return std::nullopt; // the format's sizes are 32-bit
    Measured measured{std::move(file), GameEntry{}};
    measured.entry.folder = std::move(folder);
    measured.entry.fileName = std::string(fileName);
    measured.entry.headerSkip = headerSkip;
    measured.entry.settings.romSize = static_cast<uint32_t>(romSize);
    return measured;
}

} // namespace

std::optional<uint64_t> paddedFileLength(std::FILE* file) {
    std::optional<uint64_t> length = fileLength(file);
    if (!length) return std::nullopt;
    return padTo4(*length);
}

uint32_t fileCrc32(std::FILE* file, uint64_t offset) {
    std::optional<uint64_t> length = fileLength(file);
    if (!length || offset >= *length || !seekTo(file, offset)) return 0;
    uint64_t remaining = *length - offset;
    size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(remaining, kCrcBlockSize));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize]);
    uint32_t crc = 0;
    // Reads to the real end of the file, which may lie elsewhere than the length measured.
    for (;;) {
        size_t got = std::fread(buffer.get(), 1, bufferSize, file);
        if (got == 0) break;
        crc = crc32Update(crc, std::span<const uint8_t>(buffer.get(), got));
    }
    std::clearerr(file);
    return crc;
}

HeaderPlace passingHeader(std::span<const uint8_t> loRomBlock, std::span<const uint8_t> hiRomBlock) {
    if (blockPasses(loRomBlock, 0x20)) return HeaderPlace::LoRom;
    if (blockPasses(hiRomBlock, 0x21)) return HeaderPlace::HiRom;
    return HeaderPlace::None;
}

std::string readableHeaderTitle(std::span<const uint8_t> titleBytes) {
    std::string title;
    int letters = 0;
    for (uint8_t b : titleBytes.first(std::min(titleBytes.size(), kHeaderTitleSize))) {
        if (b < 0x20 || b > 0x7E) return {};
        letters += (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        title.push_back(static_cast<char>(b));
    }
    size_t first = title.find_first_not_of(' ');
    if (letters < 2 || first == std::string::npos) return {};
    return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

uint32_t probeHeaderBlocks(std::span<const uint8_t> loRomBlock, std::span<const uint8_t> hiRomBlock) {
    uint32_t flags = 0;
    std::span<const uint8_t> chosen = loRomBlock;
    if (passingHeader(loRomBlock, hiRomBlock) == HeaderPlace::HiRom) {
        flags = FLAG_MODE21;
        chosen = hiRomBlock;
    }
    uint8_t country = byteAt(chosen, kCountryByte);
    if ((country >= 2 && country <= 12) || (country >= 14 && country <= 20)) flags |= FLAG_PAL;
    uint8_t sram = byteAt(chosen, kSramSizeByte);
    if (sram >= 1 && sram <= 7) flags |= FLAG_SRAM;
    return flags;
}

uint32_t probeRomHeader(std::FILE* file, uint32_t headerSkip) {
    std::array<uint8_t, kHeaderBlockSize> lo = readBlock(file, uint64_t{headerSkip} + kLoRomHeaderOffset);
    std::array<uint8_t, kHeaderBlockSize> hi = readBlock(file, uint64_t{headerSkip} + kHiRomHeaderOffset);
    return probeHeaderBlocks(lo, hi);
}

namespace {

// The probe's flags and the readable title of the header it chose, read from the file.
void probeFile(std::FILE* file, uint32_t headerSkip, RomScan& scan) {
    const uint64_t base = headerSkip;
    std::array<uint8_t, kHeaderBlockSize> lo = readBlock(file, base + kLoRomHeaderOffset);
    std::array<uint8_t, kHeaderBlockSize> hi = readBlock(file, base + kHiRomHeaderOffset);
    scan.probeFlags = probeHeaderBlocks(lo, hi);
    HeaderPlace place = passingHeader(lo, hi);
    if (place == HeaderPlace::None) return;
    const uint64_t block = place == HeaderPlace::LoRom ? kLoRomHeaderOffset : kHiRomHeaderOffset;
    std::array<uint8_t, kHeaderBlockSize> title = readBlock(file, base + block - kHeaderTitleBack);
    scan.entry.headerTitle = readableHeaderTitle(title);
}

} // namespace

std::string titleFromFileName(std::string_view fileName) {
    std::string title(fileName.substr(0, std::min(fileName.size(), kMaxTitleLength)));
    if (size_t nul = title.find('\0'); nul != std::string::npos) title.resize(nul);
    if (size_t dot = title.rfind('.'); dot != std::string::npos) title.resize(dot);
    for (size_t i = 1; i < title.size(); ++i)
        if (title[i] == '_') title[i] = ' ';
    if (!title.empty() && title.back() == ' ') title.pop_back();
    // '|' separates the database's fields, so it never stands in a title.
    std::replace(title.begin(), title.end(), '|', ' ');
    return title;
}

std::optional<RomScan> scanRomFile(std::shared_ptr<const std::string> folder, std::string_view fileName,
                                   const ArchiveReader* archives) {
    if (fileName.empty()) return std::nullopt; // names no file, only the folder
    if (archives) {
        // A ROM inside an archive, named as if the archive were a folder, is read from there
        // alone: the system would resolve a ".." in the member's name against the disk.
        std::optional<MemberPlace> place =
            findMemberPlace(joinPath(folder ? *folder : std::string(), fileName), *archives);
        std::string error;
        if (place) return scanArchiveMember(*place, *archives, error);
    }
    std::optional<Measured> measured = openAndMeasure(folder, fileName);
    if (!measured) return std::nullopt;
    RomScan scan;
    // The CRC is read in blocks rather than the whole file at once: adding keeps little memory.
    scan.crc = fileCrc32(measured->file.get(), measured->entry.headerSkip);
    scan.entry = std::move(measured->entry);
    probeFile(measured->file.get(), scan.entry.headerSkip, scan);
    return scan;
}

GameEntry entryFromScan(RomScan scan, SettingsLookup& database, TitleRule rule) {
    GameEntry& entry = scan.entry;
    const uint32_t romSize = entry.settings.romSize;
    if (const GameSettings* stored = database.Find(scan.crc)) {
        entry.settings = *stored;
    } else {
        entry.settings = GameSettings{};
        entry.settings.crc = scan.crc;
        entry.settings.flags = scan.probeFlags;
        entry.settings.setTitle(titleForNewGame(entry.romName(), rule));
        database.Store(entry.settings);
    }
    entry.settings.romSize = romSize;
    return std::move(entry);
}

std::optional<GameEntry> makeGameEntry(std::shared_ptr<const std::string> folder, std::string_view fileName,
                                       SettingsLookup& database, TitleRule rule,
                                       const ArchiveReader* archives) {
    std::optional<RomScan> scan = scanRomFile(std::move(folder), fileName, archives);
    if (!scan) return std::nullopt;
    return entryFromScan(std::move(*scan), database, rule);
}

} // namespace faldrane
