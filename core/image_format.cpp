/*
 * Translates between a game's settings and the 64-byte header stored in the image, and maps each
 * piece to its override name and built-in bytes. Both header functions place words by offsetof on
 * the shared GameHeader, so writer and reader follow one layout. They are not inverses: decoding
 * leaves the scale in fixed point, so feeding it back would convert it twice (50 becomes 128, then
 * 327).
 */
#include "core/image_format.h"

#include "core/le_bytes.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace faldrane {

std::string_view overrideFileName(Piece piece) {
    // Indexed by the enumerator's value, so the names must stand in the order of the PIECE_
    // constants.
    static constexpr const char* kNames[PIECE_COUNT] = PIECE_FILE_NAMES;
    return kNames[static_cast<size_t>(piece)];
}

std::span<const uint8_t> BuiltinPieces::bytes(Piece piece) const {
    switch (piece) {
    case Piece::Emulator:
        return emulator;
    case Piece::BackgroundBin:
        return backgroundBin;
    case Piece::BackgroundPal:
        return backgroundPal;
    case Piece::FontBin:
        return fontBin;
    case Piece::FontPal:
        return fontPal;
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

int32_t convertScale(int32_t percent) {
    if (percent < 0) return 0;
    // Widened first, since a percent from 8388608 up times 256 exceeds 32 bits. 150 gives 384, and
    // 33 gives 84 (84.48 truncated).
    int64_t scaled = int64_t{percent} * 256 / 100;
    return static_cast<int32_t>(std::min<int64_t>(scaled, std::numeric_limits<int32_t>::max()));
}

GameHeaderBytes makeGameHeader(const GameSettings& settings, uint32_t romSize) {
    GameHeaderBytes header{};
    std::string_view title = settings.titleText(); // at most 31 characters: byte 31 stays 0
    for (size_t i = 0; i < title.size(); ++i) {
        char c = title[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        header[i] = static_cast<uint8_t>(c);
    }
    uint8_t* h = header.data();
    // Taken from the argument, not settings.romSize: the reader steps to the next header by this
    // word, so it must equal the data length that follows.
    putLe32(h + offsetof(::GameHeader, romSize), romSize);
    putLe32(h + offsetof(::GameHeader, crc), settings.crc);
    putLe32(h + offsetof(::GameHeader, flags), settings.flags);
    putLe32(h + offsetof(::GameHeader, extraSettings), settings.extraSettings);
    putLe32(h + offsetof(::GameHeader, scrollAddress), settings.scrollAddress);
    putLe32(h + offsetof(::GameHeader, scrollAddress2), settings.scrollAddress2);
    putLe32(h + offsetof(::GameHeader, scrollScale),
            static_cast<uint32_t>(convertScale(settings.scrollScale)));
    // A negative offset is stored as its two's complement pattern, which the cast in
    // decodeGameHeader turns back.
    putLe32(h + offsetof(::GameHeader, scrollOffset), static_cast<uint32_t>(settings.scrollOffset));
    return header;
}

GameSettings decodeGameHeader(std::span<const uint8_t, kGameHeaderSize> header) {
    GameSettings s;
    std::copy_n(header.begin(), kTitleSize, reinterpret_cast<uint8_t*>(s.title.data()));
    auto word = [&](size_t offset) { return readLe32(header.data() + offset); };
    s.romSize = word(offsetof(::GameHeader, romSize));
    s.crc = word(offsetof(::GameHeader, crc));
    s.flags = word(offsetof(::GameHeader, flags));
    s.extraSettings = word(offsetof(::GameHeader, extraSettings));
    s.scrollAddress = word(offsetof(::GameHeader, scrollAddress));
    s.scrollAddress2 = word(offsetof(::GameHeader, scrollAddress2));
    s.scrollScale = static_cast<int32_t>(word(offsetof(::GameHeader, scrollScale)));
    s.scrollOffset = static_cast<int32_t>(word(offsetof(::GameHeader, scrollOffset)));
    return s;
}

} // namespace faldrane
