#include "core/image_reader.h"

#include "core/le_bytes.h"
#include "core/rom_probe.h"

#include <algorithm>
#include <cstddef>

namespace faldrane {

namespace {

// The graphics blocks: the pieces behind the emulator image, each behind a length field.
constexpr size_t kBlockCount = kPieces.size() - 1;
// The least a structure behind the emulator image takes: the length fields and the game count.
constexpr uint64_t kLeastStructure = 4 * (kBlockCount + 1);

uint32_t wordAt(std::span<const uint8_t> image, uint64_t at) {
    return readLe32(image.data() + at);
}

// Walks the graphics blocks behind an emulator image of length e, calling onBlock(index, offset,
// length) for each; returns the game count's offset, or none when a block does not fit. Every
// length the writer produces is a multiple of 4, so any other value rejects the candidate.
template <typename OnBlock>
std::optional<uint64_t> walkBlocks(std::span<const uint8_t> image, uint64_t e, OnBlock onBlock) {
    const uint64_t size = image.size();
    if (e % 4 != 0 || e > size) return std::nullopt;
    uint64_t at = e;
    for (size_t i = 0; i < kBlockCount; ++i) {
        if (size - at < 4) return std::nullopt;
        uint32_t length = wordAt(image, at);
        if (length % 4 != 0 || size - at - 4 < length) return std::nullopt;
        onBlock(i, at + 4, length);
        at += 4 + uint64_t{length};
    }
    if (size - at < 4) return std::nullopt;
    return at;
}

std::optional<uint64_t> countOffsetFor(std::span<const uint8_t> image, uint64_t e) {
    return walkBlocks(image, e, [](size_t, uint64_t, uint32_t) {});
}

// The offset behind the game whose header is at `at`, or none when the header or its data do
// not fit the file.
std::optional<uint64_t> nextHeader(std::span<const uint8_t> image, uint64_t at) {
    const uint64_t size = image.size();
    if (size - at < kGameHeaderSize) return std::nullopt;
    uint32_t romSize = wordAt(image, at + offsetof(::GameHeader, romSize));
    if (romSize % 4 != 0 || size - at - kGameHeaderSize < romSize) return std::nullopt;
    return at + kGameHeaderSize + romSize;
}

// The blocks that the emulator unpacks begin with the LZ77 header byte 0x10 when they hold
// anything; font.pal is stored as it is.
bool looksCompressed(std::span<const uint8_t> image, uint64_t e) {
    bool plausible = true;
    walkBlocks(image, e, [&](size_t index, uint64_t offset, uint32_t length) {
        if (index < 3 && length > 0 && image[offset] != 0x10) plausible = false;
    });
    return plausible;
}

} // namespace

bool layoutFitsAt(std::span<const uint8_t> image, uint64_t e) {
    std::optional<uint64_t> countAt = countOffsetFor(image, e);
    if (!countAt) return false;
    uint32_t count = wordAt(image, *countAt);
    uint64_t at = *countAt + 4;
    // Each game needs at least its header: a count that cannot fit ends the candidate early.
    if (count > (image.size() - at) / kGameHeaderSize) return false;
    for (uint32_t g = 0; g < count; ++g) {
        std::optional<uint64_t> next = nextHeader(image, at);
        if (!next) return false;
        at = *next;
    }
    return at == image.size();
}

std::optional<uint64_t> findEmulatorLength(std::span<const uint8_t> image, uint64_t preferred) {
    if (layoutFitsAt(image, preferred)) return preferred;
    const uint64_t size = image.size();
    // Every length in the structure is a multiple of 4, and so is the emulator image's.
    if (size % 4 != 0 || size < kLeastStructure) return std::nullopt;

    // The games behind different candidates run through the same headers, so each offset's
    // chain is measured once, from the end of the file backwards: games[i] is the number of
    // headers from offset 4i on that end exactly at the end of the file (kNever: none do).
    // A candidate then fits when its count equals games[] at its first header.
    constexpr uint32_t kNever = UINT32_MAX;
    std::vector<uint32_t> games(static_cast<size_t>(size / 4) + 1, kNever);
    games.back() = 0;
    for (uint64_t at = size; at >= 4;) {
        at -= 4;
        std::optional<uint64_t> next = nextHeader(image, at);
        if (next && games[*next / 4] != kNever) games[at / 4] = games[*next / 4] + 1;
    }

    std::optional<uint64_t> first;
    for (uint64_t e = 0; e + kLeastStructure <= size; e += 4) {
        if (e == preferred) continue;
        std::optional<uint64_t> countAt = countOffsetFor(image, e);
        if (!countAt) continue;
        uint32_t steps = games[(*countAt + 4) / 4];
        if (steps == kNever || steps != wordAt(image, *countAt)) continue;
        if (looksCompressed(image, e)) return e;
        if (!first) first = e;
    }
    return first;
}

bool dataMatchesCrc(std::span<const uint8_t> data, uint32_t crc) {
    // Running CRC over the data, checked at each of the four possible real ends.
    size_t full = data.size();
    size_t shortest = full >= 3 ? full - 3 : 0;
    uint32_t running = crc32(data.first(shortest));
    for (size_t end = shortest;; ++end) {
        if (running == crc) return true;
        if (end == full) return false;
        running = crc32Update(running, data.subspan(end, 1));
    }
}

std::optional<ImageLayout> readImageLayout(std::span<const uint8_t> image, const BuiltinPieces& builtin) {
    std::optional<uint64_t> e = findEmulatorLength(image, builtin.emulator.size());
    if (!e) return std::nullopt;

    ImageLayout layout;
    layout.fileSize = image.size();
    auto sameAsBuiltin = [&](Piece piece, uint64_t offset, uint64_t length) {
        std::span<const uint8_t> bytes = builtin.bytes(piece);
        return bytes.size() == length && std::equal(bytes.begin(), bytes.end(), image.begin() + offset);
    };
    layout.pieces[0] = {Piece::Emulator, 0, *e, sameAsBuiltin(Piece::Emulator, 0, *e)};
    layout.countOffset = *walkBlocks(image, *e, [&](size_t index, uint64_t offset, uint32_t length) {
        Piece piece = kPieces[index + 1];
        layout.pieces[index + 1] = {piece, offset, length, sameAsBuiltin(piece, offset, length)};
    });
    layout.count = wordAt(image, layout.countOffset);
    layout.games.reserve(layout.count);

    uint64_t at = layout.countOffset + 4;
    for (uint32_t g = 0; g < layout.count; ++g) {
        ImageGame game;
        game.headerOffset = at;
        game.header = decodeGameHeader(image.subspan(at).first<kGameHeaderSize>());
        game.crcMatches =
            dataMatchesCrc(image.subspan(game.dataOffset(), game.header.romSize), game.header.crc);
        at = game.dataOffset() + game.header.romSize;
        layout.games.push_back(std::move(game));
    }
    return layout;
}

} // namespace faldrane
