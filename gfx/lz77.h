// LZ77 in the GBA BIOS format (type 0x10), as unpacked by the BIOS calls LZ77UnCompWram and
// LZ77UnCompVram.
//
// Stream: a 32-bit little-endian header, 0x10 in the low byte and the unpacked size in the upper
// 24 bits; then groups of one flag byte and up to eight tokens, the flag bits read from bit 7
// down. A 0 bit is a literal byte; a 1 bit is a back-reference of two bytes, the first holding
// (length - 3) in its top four bits and the top four bits of (distance - 1) in its low four bits,
// the second the low eight bits of (distance - 1): length 3 to 18, distance 1 to 4096.
#pragma once

#include "gfx/gfx_error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace faldrane::gfx {

constexpr uint8_t kLz77Type = 0x10;
constexpr size_t kLz77MaxUnpacked = 0xFFFFFF;
constexpr size_t kLz77MinLength = 3;
constexpr size_t kLz77MaxLength = 18;
constexpr size_t kLz77MaxDistance = 4096;
// The VRAM call writes 16 bits at a time, so a reference to the byte just before the one being
// written would read a byte that is not in memory yet: our streams never use distance 1.
constexpr size_t kLz77MinSafeDistance = 2;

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
