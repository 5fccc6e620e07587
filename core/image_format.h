// The cartridge image's layout, for the writer and the reader alike: the emulator image, four
// graphics blocks each behind a 32-bit length, the game count, and per game a 64-byte header
// followed by its ROM data padded to a multiple of 4. Every word is little-endian.
#pragma once

#include "game_entry.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace faldrane {

constexpr size_t kGameHeaderSize = 64;

// The five pieces ahead of the game count, in image order.
enum class Piece { Emulator, BackgroundBin, BackgroundPal, FontBin, FontPal };
constexpr std::array<Piece, 5> kPieces = {Piece::Emulator, Piece::BackgroundBin, Piece::BackgroundPal,
                                          Piece::FontBin, Piece::FontPal};

// The override file's name in the start-up folder ("faldrane_debug.bin", "background.bin", ...).
std::string_view overrideFileName(Piece piece);
// Whether the piece carries a 32-bit length field in front of it (all but the emulator image).
constexpr bool hasLengthField(Piece piece) {
    return piece != Piece::Emulator;
}

// The built-in bytes of the five pieces.
struct BuiltinPieces {
    std::span<const uint8_t> emulator, backgroundBin, backgroundPal, fontBin, fontPal;
    std::span<const uint8_t> bytes(Piece piece) const;
};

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

using GameHeader = std::array<uint8_t, kGameHeaderSize>;

// p percent as the header's 8.8 fixed-point scale: negative as 0, p * 256 / 100 truncated,
// held to INT32_MAX where the result does not fit 32 bits.
int32_t convertScale(int32_t percent);

// The header of one game as written into the image: the title upper-cased (a to z only), the
// given romSize, the scale converted.
GameHeader makeGameHeader(const GameSettings& settings, uint32_t romSize);

// A header read back: every word into its field as it stands (scrollScale stays 8.8 fixed
// point), all 32 title bytes as they are. No patch text.
GameSettings decodeGameHeader(std::span<const uint8_t, kGameHeaderSize> header);

} // namespace faldrane
