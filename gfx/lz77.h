// LZ77 in the GBA BIOS format (type 0x10), as unpacked by the BIOS calls LZ77UnCompWram and
// LZ77UnCompVram; the stream's rules are those of gba/include/faldrane_image.h.
#pragma once

#include "gfx/gfx_error.h"

#include "gba/include/faldrane_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace faldrane::gfx {

constexpr uint8_t kLz77Type = LZ77_TYPE;
constexpr size_t kLz77MaxUnpacked = LZ77_MAX_SIZE;
constexpr size_t kLz77MinLength = LZ77_MIN_LENGTH;
constexpr size_t kLz77MaxLength = LZ77_MAX_LENGTH;
constexpr size_t kLz77MaxDistance = LZ77_MAX_DISTANCE;
// The VRAM call writes 16 bits at a time, so a reference to the byte just before the one being
// written would read a byte that is not in memory yet: our streams never use distance 1.
constexpr size_t kLz77MinSafeDistance = LZ77_MIN_VRAM_DISTANCE;

// Compresses data into the smallest VRAM-safe stream the format allows, zero-padded to a multiple
// of 4 bytes. Fails only with TooLarge when data has more than 16,777,215 bytes; `name` labels
// the error.
GfxResult<std::vector<uint8_t>> lz77Compress(std::span<const uint8_t> data, std::string_view name = {});

// Unpacks a stream. Rejects (BadStream, naming `name` and the byte offset) a header of another
// type, a stream that ends before the unpacked size is reached, a back-reference before the
// start of the output or past the unpacked size, and more than 3 bytes behind the last token.
GfxResult<std::vector<uint8_t>> lz77Decompress(std::span<const uint8_t> stream, std::string_view name = {});

// Only the unpacked size from a stream's header, or nothing when it is not an LZ77 header.
std::optional<size_t> lz77UnpackedSize(std::span<const uint8_t> stream);

// The stream offset of the first back-reference of distance 1 (unsafe for the VRAM call), or
// nothing when there is none. Stops quietly where the stream is malformed.
std::optional<size_t> lz77FindUnsafeReference(std::span<const uint8_t> stream);

} // namespace faldrane::gfx
