#include "core/rom_probe.h"

#include "core/file_info.h"
#include "core/path_text.h"
#include "core/rom_archive.h"

#include <algorithm>
#include <array>
#include <memory>

namespace faldrane {

namespace {

constexpr size_t kCrcBlockSize = size_t{256} << 10;

using Block = std::array<uint8_t, kHeaderBlockSize>;

// The block with zeros where the data ends.
Block wholeBlock(std::span<const uint8_t> bytes) {
    Block block{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
    return block;
}

// Reads up to one block at offset; bytes past the end of the file stay 0.
std::array<uint8_t, kHeaderBlockSize> readBlock(const InputFile& file, uint64_t offset) {
    std::array<uint8_t, kHeaderBlockSize> block{};
    file.readAt(offset, block.data(), block.size());
    return block;
}

bool isWordBreak(char c) {
    return c == ' ' || c == '_' || c == '.' || c == '-';
}

// The part of a file name a title is made of. A name that fits is cut at its last '.'; a longer
// one loses its extension and, when still too long, is cut behind the last whole word that fits
// (the breaks in front of the cut go with it), or, for one word longer than a title, behind the
// last whole UTF-8 character that fits.
std::string_view titleTextOf(std::string_view name) {
    if (name.size() <= kMaxTitleLength) return name.substr(0, name.rfind('.'));
    std::string_view stem = name.substr(0, name.rfind('.'));
    if (stem.size() <= kMaxTitleLength) return stem;
    for (size_t cut = kMaxTitleLength; cut > 0; --cut) {
        if (!isWordBreak(stem[cut])) continue;
        size_t end = cut;
        while (end > 0 && isWordBreak(stem[end - 1]))
            --end;
        if (end > 0) return stem.substr(0, end);
    }
    size_t end = kMaxTitleLength;
    while (end > 0 && (static_cast<uint8_t>(stem[end]) & 0xC0) == 0x80)
        --end;
    return stem.substr(0, end);
}

} // namespace

uint64_t paddedFileLength(const InputFile& file) {
    return padTo4(file.size());
}

uint32_t fileCrc32(const InputFile& file, uint64_t offset) {
    if (offset >= file.size()) return 0;
    // One byte more than the length measured, so that a file read whole ends in one read.
    const uint64_t remaining = file.size() - offset;
    const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(remaining + 1, kCrcBlockSize));
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bufferSize]);
    uint32_t crc = 0;
    // Reads to the real end of the file, which may lie elsewhere than the length measured.
    for (uint64_t at = offset;;) {
        std::optional<size_t> got = file.readAt(at, buffer.get(), bufferSize);
        if (!got || *got == 0) break;
        crc = crc32Update(crc, std::span<const uint8_t>(buffer.get(), *got));
        at += *got;
        if (*got < bufferSize) break;
    }
    return crc;
}

HeaderPlace passingHeader(std::span<const uint8_t> loRomBlock, std::span<const uint8_t> hiRomBlock,
                          std::span<const uint8_t> exHiRomBlock) {
    if (internal_block_passes(wholeBlock(loRomBlock).data(), INTERNAL_LOROM)) return HeaderPlace::LoRom;
    if (internal_block_passes(wholeBlock(exHiRomBlock).data(), INTERNAL_HIROM)) return HeaderPlace::ExHiRom;
    if (internal_block_passes(wholeBlock(hiRomBlock).data(), INTERNAL_HIROM)) return HeaderPlace::HiRom;
    return HeaderPlace::None;
}

uint64_t headerBlockOffset(HeaderPlace place) {
    switch (place) {
    case HeaderPlace::HiRom:
        return kHiRomHeaderOffset;
    case HeaderPlace::ExHiRom:
        return kExHiRomHeaderOffset;
    case HeaderPlace::LoRom:
    case HeaderPlace::None:
        break;
    }
    return kLoRomHeaderOffset;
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

uint32_t probeHeaderBlocks(std::span<const uint8_t> loRomBlock, std::span<const uint8_t> hiRomBlock,
                           std::span<const uint8_t> exHiRomBlock) {
    const Block lo = wholeBlock(loRomBlock), hi = wholeBlock(hiRomBlock), ex = wholeBlock(exHiRomBlock);
    uint32_t flags = 0;
    const Block* chosen = &lo;
    switch (passingHeader(lo, hi, ex)) {
    case HeaderPlace::ExHiRom:
        flags = FLAG_MODE21;
        chosen = &ex;
        break;
    case HeaderPlace::HiRom:
        flags = FLAG_MODE21;
        chosen = &hi;
        break;
    case HeaderPlace::LoRom:
    case HeaderPlace::None:
        break;
    }
    uint8_t country = (*chosen)[INTERNAL_COUNTRY];
    if ((country >= 2 && country <= 12) || (country >= 14 && country <= 20)) flags |= FLAG_PAL;
    uint8_t sram = (*chosen)[INTERNAL_SAVE_SIZE];
    if (sram >= 1 && sram <= 7) flags |= FLAG_SRAM;
    return flags;
}

uint32_t probeRomHeader(const InputFile& file, uint32_t headerSkip) {
    std::array<uint8_t, kHeaderBlockSize> lo = readBlock(file, uint64_t{headerSkip} + kLoRomHeaderOffset);
    std::array<uint8_t, kHeaderBlockSize> hi = readBlock(file, uint64_t{headerSkip} + kHiRomHeaderOffset);
    std::array<uint8_t, kHeaderBlockSize> ex = readBlock(file, uint64_t{headerSkip} + kExHiRomHeaderOffset);
    return probeHeaderBlocks(lo, hi, ex);
}

namespace {

// The probe's flags and the readable title of the header it chose, from the blocks that
// block(offset) gives at each offset behind the copier header.
template <class Block> void probe(RomScan& scan, Block block) {
    const auto lo = block(kLoRomHeaderOffset), hi = block(kHiRomHeaderOffset),
               ex = block(kExHiRomHeaderOffset);
    scan.probeFlags = probeHeaderBlocks(lo, hi, ex);
    const HeaderPlace place = passingHeader(lo, hi, ex);
    if (place != HeaderPlace::None)
        scan.entry.headerTitle = readableHeaderTitle(block(headerBlockOffset(place) - kHeaderTitleBack));
}

} // namespace

std::string titleFromFileName(std::string_view fileName) {
    std::string title(titleTextOf(fileName.substr(0, fileName.find('\0'))));
    for (size_t i = 1; i < title.size(); ++i)
        if (title[i] == '_') title[i] = ' ';
    if (!title.empty() && title.back() == ' ') title.pop_back();
    return title;
}

void scanBytes(RomScan& scan, std::span<const uint8_t> file) {
    GameEntry& entry = scan.entry;
    entry.headerSkip = headerSkipFor(padTo4(file.size()));
    entry.settings.romSize = static_cast<uint32_t>(romSizeFor(file.size()));
    // The CRC and the probe see the bytes behind the copier header, as for a file read in blocks.
    const std::span<const uint8_t> rom = file.subspan(std::min<size_t>(file.size(), entry.headerSkip));
    scan.crc = crc32(rom);
    probe(scan, [&rom](uint64_t offset) {
        if (offset >= rom.size()) return std::span<const uint8_t>();
        std::span<const uint8_t> rest = rom.subspan(static_cast<size_t>(offset));
        return rest.first(std::min(rest.size(), kHeaderBlockSize));
    });
}

ScanResult scanRomFile(std::shared_ptr<const std::string> folder, std::string_view fileName,
                       const ArchiveReader* archives, bool keepData) {
    const std::string path = joinPath(folder ? std::string_view(*folder) : std::string_view(), fileName);
    ScanResult result;
    if (archives) {
        // A ROM inside an archive, named as if the archive were a folder, is read from there
        // alone: the system would resolve a ".." in the member's name against the disk.
        if (std::optional<MemberPlace> place = findMemberPlace(path, *archives)) {
            FileError error;
            result.scan = scanArchiveMember(*place, *archives, error);
            if (!result.scan) {
                result.failure = ScanResult::Failure::CannotRead;
                result.reason = error.message();
            }
            if (result.scan && (!keepData || result.scan->keptSize > kKeptDataMax)) result.scan->kept.reset();
            return result;
        }
    }
    const InputFile file(path);
    if (!file) {
        result.failure = ScanResult::Failure::CannotOpen;
        result.reason = file.reason();
        return result;
    }
    const uint64_t padded = paddedFileLength(file);
    const uint32_t headerSkip = headerSkipFor(padded);
    if (padded - headerSkip > UINT32_MAX) { // the format's sizes are 32-bit
        result.failure = ScanResult::Failure::CannotRead;
        result.reason = kDoesNotFitText;
        return result;
    }
    RomScan& scan = result.scan.emplace();
    scan.entry.folder = std::move(folder);
    scan.entry.fileName = std::string(fileName);
    // A small file is read whole in one read, one byte more than its size so that the read finds
    // its end; a file that grew since it was opened is read in blocks after all.
    if (file.size() <= (keepData ? kKeptDataMax : kCrcBlockSize)) {
        // Not zeroed first: every byte used is read.
        std::shared_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(file.size()) + 1]);
        std::optional<size_t> got = file.readAt(0, bytes.get(), static_cast<size_t>(file.size()) + 1);
        if (got && *got <= file.size()) {
            scanBytes(scan, std::span<const uint8_t>(bytes.get(), *got));
            if (keepData) {
                scan.kept = std::shared_ptr<const uint8_t>(bytes, bytes.get());
                scan.keptSize = *got;
            }
            return result;
        }
    }
    scan.entry.headerSkip = headerSkip;
    scan.entry.settings.romSize = static_cast<uint32_t>(padded - headerSkip);
    // The CRC is read in blocks rather than the whole file at once: adding keeps little memory.
    scan.crc = fileCrc32(file, headerSkip);
    probe(scan, [&file, headerSkip](uint64_t offset) { return readBlock(file, headerSkip + offset); });
    return result;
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
    ScanResult scan = scanRomFile(std::move(folder), fileName, archives);
    if (!scan) return std::nullopt;
    return entryFromScan(std::move(*scan), database, rule);
}

} // namespace faldrane
