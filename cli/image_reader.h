// Reading a cartridge image back: where its pieces lie, and each game's header and data.
// The emulator image has no length field, so its length is found by structure: the length E
// at which the four length fields, the game count and the game headers end exactly at the
// end of the file.
#pragma once

#include "core/image_builder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace faldrane::cli {

struct ImagePiece {
    Piece piece;
    uint64_t offset = 0; // of the piece's bytes (behind its length field, if it has one)
    uint64_t length = 0;
    bool builtin = false; // the bytes equal the built-in piece
};

struct ImageGame {
    uint64_t headerOffset = 0;
    std::string title; // up to the terminator (at most 32 bytes when it has none)
    uint32_t romSize = 0;
    uint32_t crc = 0;
    uint32_t flags = 0;
    uint32_t extraSettings = 0;
    uint32_t scrollAddress = 0;
    uint32_t scrollAddress2 = 0;
    int32_t scrollScale = 0; // 8.8 fixed point, as written
    int32_t scrollOffset = 0;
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

// The emulator image's length: preferred first (the built-in length), then every multiple of 4
// upwards. When several fit, one whose compressed blocks start like LZ77 data is preferred.
std::optional<uint64_t> findEmulatorLength(std::span<const uint8_t> image, uint64_t preferred);

// The whole layout, or nullopt when the bytes are no cartridge image.
std::optional<ImageLayout> readImageLayout(std::span<const uint8_t> image, const BuiltinPieces& builtin);

// Whether crc is the CRC-32 of the game's ROM data. The image holds the data followed by 0 to 3
// fill bytes that the CRC never covered, and nothing records how many there were, so the data
// matches when the CRC of its first romSize - k bytes equals crc for some k from 0 to 3.
bool dataMatchesCrc(std::span<const uint8_t> data, uint32_t crc);

} // namespace faldrane::cli
