// Reading a cartridge image back (core/image_format.h): where its pieces lie, and each game's
// header and data. The emulator image has no length field, so its length is found by structure:
// the length E at which the four length fields, the game count and the game headers end exactly
// at the end of the file.
#pragma once

#include "image_format.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace faldrane {

struct ImagePiece {
    Piece piece = Piece::Emulator;
    uint64_t offset = 0; // of the piece's bytes (behind its length field, if it has one)
    uint64_t length = 0;
    bool builtin = false; // the bytes equal the built-in piece
};

struct ImageGame {
    uint64_t headerOffset = 0;
    GameSettings header; // decodeGameHeader: scrollScale in 8.8 fixed point, as written
    bool crcMatches = false;
    uint64_t dataOffset() const { return headerOffset + kGameHeaderSize; }
};

struct ImageLayout {
    uint64_t fileSize = 0;
    std::array<ImagePiece, 5> pieces{};
    uint64_t countOffset = 0;
    uint32_t count = 0;
    std::vector<ImageGame> games;
};

// Whether the structure behind an emulator image of length e ends exactly at the file's end.
bool layoutFitsAt(std::span<const uint8_t> image, uint64_t e);

// The emulator image's length: preferred (the built-in length) when it fits, else the least
// length that fits and whose compressed blocks start like LZ77 data, else the least that fits.
// Linear in the image's size, whatever its bytes.
std::optional<uint64_t> findEmulatorLength(std::span<const uint8_t> image, uint64_t preferred);

// The whole layout, or nullopt when the bytes are no cartridge image.
std::optional<ImageLayout> readImageLayout(std::span<const uint8_t> image, const BuiltinPieces& builtin);

// Whether crc is the CRC-32 of the game's ROM data. The image holds the data followed by 0 to 3
// fill bytes that the CRC never covered, and nothing records how many there were, so the data
// matches when the CRC of its first romSize - k bytes equals crc for some k from 0 to 3.
bool dataMatchesCrc(std::span<const uint8_t> data, uint32_t crc);

} // namespace faldrane
