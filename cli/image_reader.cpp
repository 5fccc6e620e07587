#include "image_reader.h"

#include "core/le_bytes.h"
#include "core/rom_probe.h"

#include <algorithm>

namespace faldrane::cli {

namespace {

// The graphics blocks: the pieces behind the emulator image, each behind a length field.
constexpr size_t kBlockCount = kPieces.size() - 1;
// The least a structure behind the emulator image takes: the length fields and the game count.
constexpr uint64_t kLeastStructure = 4 * (kBlockCount + 1);

uint32_t readU32(std::span<const uint8_t> bytes, uint64_t at) {
    return readLe32(bytes.data() + at);
}

// Walks the structure behind an emulator image of length e. Calls onBlock(index, offset,
// length) for each graphics block and onGame(headerOffset) for each header; returns whether
// everything ends exactly at the end of the file. Every length the writer produces is a
// multiple of 4, so any other value rejects the candidate at once.
template <typename OnBlock, typename OnGame>
bool walk(std::span<const uint8_t> image, uint64_t e, OnBlock onBlock, OnGame onGame, uint32_t* countOut) {
    const uint64_t size = image.size();
    if (e % 4 != 0 || e > size) return false;
    uint64_t at = e;
    for (size_t i = 0; i < kBlockCount; ++i) {
        if (size - at < 4) return false;
        uint32_t length = readU32(image, at);
        if (length % 4 != 0 || size - at - 4 < length) return false;
        onBlock(i, at + 4, length);
        at += 4 + uint64_t{length};
    }
    if (size - at < 4) return false;
    uint32_t count = readU32(image, at);
    at += 4;
    // Each game needs at least its header: a count that cannot fit ends the candidate early.
    if (count > (size - at) / kGameHeaderSize) return false;
    for (uint32_t g = 0; g < count; ++g) {
        if (size - at < kGameHeaderSize) return false;
        uint32_t romSize = readU32(image, at + headerWordOffset(kWordRomSize));
        if (romSize % 4 != 0 || size - at - kGameHeaderSize < romSize) return false;
        onGame(at);
        at += kGameHeaderSize + uint64_t{romSize};
    }
    if (countOut) *countOut = count;
    return at == size;
}

// The blocks that the emulator unpacks begin with the LZ77 header byte 0x10 when they hold
// anything; font.pal is stored as it is.
bool looksCompressed(std::span<const uint8_t> image, uint64_t e) {
    bool plausible = true;
    walk(
        image, e,
        [&](size_t index, uint64_t offset, uint32_t length) {
            if (index < 3 && length > 0 && image[offset] != 0x10) plausible = false;
        },
        [](uint64_t) {}, nullptr);
    return plausible;
}

} // namespace

bool layoutFitsAt(std::span<const uint8_t> image, uint64_t e) {
    return walk(
        image, e, [](size_t, uint64_t, uint32_t) {}, [](uint64_t) {}, nullptr);
}

std::optional<uint64_t> findEmulatorLength(std::span<const uint8_t> image, uint64_t preferred) {
    if (layoutFitsAt(image, preferred)) return preferred;
    std::optional<uint64_t> first;
    for (uint64_t e = 0; e + kLeastStructure <= image.size(); e += 4) {
        if (e == preferred || !layoutFitsAt(image, e)) continue;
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
    std::vector<uint64_t> headers;
    walk(
        image, *e,
        [&](size_t index, uint64_t offset, uint32_t length) {
            Piece piece = kPieces[index + 1];
            layout.pieces[index + 1] = {piece, offset, length, sameAsBuiltin(piece, offset, length)};
        },
        [&](uint64_t headerOffset) { headers.push_back(headerOffset); }, &layout.count);
    layout.countOffset = layout.pieces[4].offset + layout.pieces[4].length;

    for (uint64_t at : headers) {
        ImageGame game;
        game.headerOffset = at;
        const uint8_t* title = image.data() + at;
        game.title.assign(title, std::find(title, title + kTitleSize, uint8_t{0}));
        auto word = [&](HeaderWord w) { return readU32(image, at + headerWordOffset(w)); };
        game.romSize = word(kWordRomSize);
        game.crc = word(kWordCrc);
        game.flags = word(kWordFlags);
        game.extraSettings = word(kWordExtraSettings);
        game.scrollAddress = word(kWordScrollAddress);
        game.scrollAddress2 = word(kWordScrollAddress2);
        game.scrollScale = static_cast<int32_t>(word(kWordScrollScale));
        game.scrollOffset = static_cast<int32_t>(word(kWordScrollOffset));
        game.crcMatches = dataMatchesCrc(image.subspan(game.dataOffset(), game.romSize), game.crc);
        layout.games.push_back(std::move(game));
    }
    return layout;
}

} // namespace faldrane::cli
