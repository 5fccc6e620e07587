// The cartridge image's layout (gba/include/faldrane_image.h) for the writer and the reader
// alike: the emulator image, four graphics blocks each behind a 32-bit length, the game count,
// and per game a 64-byte header followed by its ROM data padded to a multiple of 4.
#pragma once

#include "game_entry.h"

#include "gba/include/faldrane_image.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace faldrane {

constexpr size_t kGameHeaderSize = GAME_HEADER_SIZE;
static_assert(sizeof(::GameHeader) == kGameHeaderSize && sizeof(::GameHeader::title) == kTitleSize);

// The five pieces ahead of the game count, in image order.
enum class Piece {
    Emulator = PIECE_EMULATOR,
    BackgroundBin = PIECE_BACKGROUND_BIN,
    BackgroundPal = PIECE_BACKGROUND_PAL,
    FontBin = PIECE_FONT_BIN,
    FontPal = PIECE_FONT_PAL
};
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

// The bytes of a GameHeader as the image holds them: every word little-endian.
using GameHeaderBytes = std::array<uint8_t, kGameHeaderSize>;

// p percent as the header's 8.8 fixed-point scale: negative as 0, p * 256 / 100 truncated,
// held to INT32_MAX where the result does not fit 32 bits.
int32_t convertScale(int32_t percent);

// The header of one game as written into the image: the title upper-cased (a to z only), the
// given romSize, the scale converted.
GameHeaderBytes makeGameHeader(const GameSettings& settings, uint32_t romSize);

// A header read back: every word into its field as it stands (scrollScale stays 8.8 fixed
// point), all 32 title bytes as they are. No patch text.
GameSettings decodeGameHeader(std::span<const uint8_t, kGameHeaderSize> header);

} // namespace faldrane
