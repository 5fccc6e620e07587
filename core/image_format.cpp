#include "core/image_format.h"

#include "core/le_bytes.h"

#include <algorithm>
#include <limits>

namespace faldrane {

std::string_view overrideFileName(Piece piece) {
    switch (piece) {
    case Piece::Emulator:
        return "faldrane_debug.bin";
    case Piece::BackgroundBin:
        return "background.bin";
    case Piece::BackgroundPal:
        return "background.pal";
    case Piece::FontBin:
        return "font.bin";
    case Piece::FontPal:
        return "font.pal";
    }
    return {};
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
    return {};
}

int32_t convertScale(int32_t percent) {
    if (percent < 0) return 0;
    int64_t scaled = int64_t{percent} * 256 / 100;
    return static_cast<int32_t>(std::min<int64_t>(scaled, std::numeric_limits<int32_t>::max()));
}

GameHeader makeGameHeader(const GameSettings& settings, uint32_t romSize) {
    GameHeader header{};
    std::string_view title = settings.titleText(); // at most 31 characters: byte 31 stays 0
    for (size_t i = 0; i < title.size(); ++i) {
        char c = title[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        header[i] = static_cast<uint8_t>(c);
    }
    const uint32_t words[kHeaderWordCount] = {romSize,
                                              settings.crc,
                                              settings.flags,
                                              settings.extraSettings,
                                              settings.scrollAddress,
                                              settings.scrollAddress2,
                                              static_cast<uint32_t>(convertScale(settings.scrollScale)),
                                              static_cast<uint32_t>(settings.scrollOffset)};
    for (size_t i = 0; i < kHeaderWordCount; ++i)
        putLe32(header.data() + headerWordOffset(static_cast<HeaderWord>(i)), words[i]);
    return header;
}

GameSettings decodeGameHeader(std::span<const uint8_t, kGameHeaderSize> header) {
    GameSettings s;
    std::copy_n(header.begin(), kTitleSize, reinterpret_cast<uint8_t*>(s.title.data()));
    auto word = [&](HeaderWord w) { return readLe32(header.data() + headerWordOffset(w)); };
    s.romSize = word(kWordRomSize);
    s.crc = word(kWordCrc);
    s.flags = word(kWordFlags);
    s.extraSettings = word(kWordExtraSettings);
    s.scrollAddress = word(kWordScrollAddress);
    s.scrollAddress2 = word(kWordScrollAddress2);
    s.scrollScale = static_cast<int32_t>(word(kWordScrollScale));
    s.scrollOffset = static_cast<int32_t>(word(kWordScrollOffset));
    return s;
}

} // namespace faldrane
