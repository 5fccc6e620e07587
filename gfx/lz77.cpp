/*
 * Packs bytes into LZ77 streams, unpacks them, and scans a stream for references unfit for video
 * memory. A stream is a 4-byte header (type, then the unpacked size in three bytes, low byte
 * first) and groups of one flag byte with up to eight tokens, whose flags run from the top bit
 * down. Packing finds the longest match at every position, chooses the cheapest chain of tokens
 * from the back, then writes them from the front. Unpacking checks every token against both the
 * stream's end and the promised size, and returns an error instead of partial data.
 */
#include "gfx/lz77.h"

#include "core/number_text.h"

#include <algorithm>
#include <string>

namespace faldrane::gfx {
namespace {

// Cost of a token in bits, its flag bit included. A stream's length is the header plus
// ceil(total bits / 8), so minimising the bits minimises the bytes.
constexpr uint32_t kLiteralBits = 9;
// A reference is one flag bit and two bytes. Even at 3 bytes long it beats literals, 17 bits to
// 27.
constexpr uint32_t kReferenceBits = 17;

// Serves both as a match found and as a token chosen; as a token, length 1 with distance 0 is a
// literal.
struct Match {
    uint16_t length = 0; // 0 when no match of at least kLz77MinLength exists
    uint16_t distance = 0;
};

// The longest VRAM-safe match at every position, through hash chains of 3-byte prefixes.
// Every length from kLz77MinLength up to the longest is available at the longest one's distance,
// so these matches are all that an optimal parse needs.
std::vector<Match> findMatches(std::span<const uint8_t> data) {
    const size_t n = data.size();
    std::vector<Match> matches(n);
    if (n < kLz77MinLength) return matches;
    constexpr size_t kHashBits = 16;
    // head holds the newest position for each hash and previous links every position to the one
    // before it with the same hash; -1 ends a chain. The size limit in lz77Compress keeps
    // positions well within int32_t.
    std::vector<int32_t> head(size_t{1} << kHashBits, -1);
    std::vector<int32_t> previous(n, -1);
    auto hashAt = [&](size_t i) {
        uint32_t key = data[i] | (uint32_t{data[i + 1]} << 8) | (uint32_t{data[i + 2]} << 16);
        return (key * 2654435761u) >> (32 - kHashBits);
    };
    // hashAt reads three bytes, so the last positions are left without a match.
    for (size_t i = 0; i + kLz77MinLength <= n; ++i) {
        const uint32_t h = hashAt(i);
        const size_t limit = std::min(kLz77MaxLength, n - i);
        size_t bestLength = 0, bestDistance = 0;
        for (int32_t j = head[h]; j >= 0; j = previous[j]) {
            const size_t distance = i - static_cast<size_t>(j);
            // A chain runs from near to far: once one candidate is too distant the rest are too,
            // while after one that is too close a later one may still do.
            if (distance > kLz77MaxDistance) break;
            if (distance < kLz77MinSafeDistance) continue;
            size_t length = 0;
            // Comparing starts at the first byte because different prefixes can share a hash. The
            // source may run on past i, which lets a short pattern repeat itself.
            while (length < limit && data[j + length] == data[i + length])
                ++length;
            if (length > bestLength) {
                bestLength = length;
                bestDistance = distance;
                if (length == limit) break;
            }
        }
        if (bestLength >= kLz77MinLength) {
            matches[i] = {static_cast<uint16_t>(bestLength), static_cast<uint16_t>(bestDistance)};
        }
        // Linked in only after the search, so that a position never finds itself at distance 0.
        previous[i] = head[h];
        head[h] = static_cast<int32_t>(i);
    }
    return matches;
}

// The tokens of the smallest parse (length 1 for a literal, else a back-reference): the
// shortest path from each position to the end, by dynamic programming from the back.
std::vector<Match> parseOptimal(const std::vector<Match>& matches) {
    const size_t n = matches.size();
    std::vector<uint64_t> cost(n + 1, 0);
    std::vector<uint16_t> step(n, 1);
    // Going backwards, the costs of all later positions are final when position i needs them;
    // cost[n] is 0. A tie keeps the literal or the shorter length. For "abcabcabc" the best is
    // three literals and a reference of length 6 at distance 3: 27 + 17 = 44 bits, or 6 bytes
    // after the header.
    for (size_t i = n; i-- > 0;) {
        cost[i] = kLiteralBits + cost[i + 1];
        for (size_t length = kLz77MinLength; length <= matches[i].length; ++length) {
            const uint64_t c = kReferenceBits + cost[i + length];
            if (c < cost[i]) {
                cost[i] = c;
                step[i] = static_cast<uint16_t>(length);
            }
        }
    }
    std::vector<Match> tokens;
    for (size_t i = 0; i < n; i += step[i]) {
        tokens.push_back(step[i] == 1 ? Match{1, 0} : Match{step[i], matches[i].distance});
    }
    return tokens;
}

GfxError streamError(std::string_view name, std::string problem) {
    return {GfxErrorKind::BadStream, std::string(name), std::move(problem)};
}

} // namespace

GfxResult<std::vector<uint8_t>> lz77Compress(std::span<const uint8_t> data, std::string_view name) {
    // The header has only three bytes for the size.
    if (data.size() > kLz77MaxUnpacked) {
        return GfxError{GfxErrorKind::TooLarge, std::string(name),
                        std::to_string(data.size()) +
                            " bytes are more than an LZ77 stream can hold (16,777,215)"};
    }
    const std::vector<Match> tokens = parseOptimal(findMatches(data));

    const size_t size = data.size();
    std::vector<uint8_t> out{kLz77Type, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                             static_cast<uint8_t>(size >> 16)};
    // Room for the worst case, all literals: the header, the data, a flag byte for every eight
    // tokens begun, and up to 3 bytes of padding.
    out.reserve(4 + size + size / 8 + 4);
    size_t flagAt = 0;
    size_t position = 0;
    for (size_t t = 0; t < tokens.size(); ++t) {
        // The flag byte goes out before its tokens, as 0, and gets its bits as references turn up.
        if (t % 8 == 0) {
            flagAt = out.size();
            out.push_back(0);
        }
        const Match& token = tokens[t];
        if (token.length == 1) {
            out.push_back(data[position]);
        } else {
            out[flagAt] |= static_cast<uint8_t>(0x80 >> (t % 8));
            // The length goes in the high 4 bits, less its minimum, and the distance less one in
            // the other 12. Length 6 at distance 3 becomes 0x30 0x02.
            const unsigned length = token.length - kLz77MinLength;
            const unsigned distance = token.distance - 1u;
            out.push_back(static_cast<uint8_t>((length << 4) | (distance >> 8)));
            out.push_back(static_cast<uint8_t>(distance & 0xFF));
        }
        position += token.length;
    }
    // Pads to whole words. Empty data gives the bare 4-byte header.
    while (out.size() % 4 != 0)
        out.push_back(0);
    return out;
}

std::optional<size_t> lz77UnpackedSize(std::span<const uint8_t> stream) {
    if (stream.size() < 4 || stream[0] != kLz77Type) return std::nullopt;
    return size_t{stream[1]} | (size_t{stream[2]} << 8) | (size_t{stream[3]} << 16);
}

GfxResult<std::vector<uint8_t>> lz77Decompress(std::span<const uint8_t> stream, std::string_view name) {
    if (stream.size() < 4) {
        return streamError(name,
                           "only " + std::to_string(stream.size()) + " bytes, too short for an LZ77 header");
    }
    if (stream[0] != kLz77Type) {
        return streamError(name, "not an LZ77 stream (type byte " +
                                     formatHex(stream[0], 2, HexLetters::Upper) + ", expected 0x10)");
    }
    // Both conditions lz77UnpackedSize tests have been checked above, so it holds a value here.
    const size_t size = *lz77UnpackedSize(stream);
    std::vector<uint8_t> out;
    out.reserve(size);
    size_t pos = 4;
    // Captures by reference, so the message gives the position and count at the moment of failure.
    auto truncated = [&] {
        return streamError(name, "truncated: the stream ends at byte " + std::to_string(pos) + " after " +
                                     std::to_string(out.size()) + " of " + std::to_string(size) +
                                     " unpacked bytes");
    };
    while (out.size() < size) {
        if (pos >= stream.size()) return truncated();
        const uint8_t flags = stream[pos++];
        // The size ends the loop too: the last flag byte may have bits without tokens.
        for (int bit = 7; bit >= 0 && out.size() < size; --bit) {
            if ((flags >> bit) & 1) {
                if (pos + 1 >= stream.size()) return truncated();
                const size_t at = pos;
                const size_t length = (stream[pos] >> 4) + kLz77MinLength;
                const size_t distance = (((stream[pos] & 0x0F) << 8) | stream[pos + 1]) + 1;
                pos += 2;
                if (distance > out.size()) {
                    return streamError(name, "the back-reference at byte " + std::to_string(at) +
                                                 " reaches " + std::to_string(distance) +
                                                 " bytes back with only " + std::to_string(out.size()) +
                                                 " unpacked");
                }
                if (out.size() + length > size) {
                    return streamError(name, "overrun: the back-reference at byte " + std::to_string(at) +
                                                 " runs past the unpacked size of " + std::to_string(size) +
                                                 " bytes");
                }
                const size_t from = out.size() - distance;
                // One byte at a time, since a reference longer than its distance reads bytes this
                // same loop has just added. Distance 1 is accepted here and repeats the last byte.
                for (size_t k = 0; k < length; ++k)
                    out.push_back(out[from + k]);
            } else {
                if (pos >= stream.size()) return truncated();
                out.push_back(stream[pos++]);
            }
        }
    }
    // More than a word's padding means that the header's size and the tokens disagree.
    const size_t rest = stream.size() - pos;
    if (rest > 3) {
        return streamError(name, "overrun: " + std::to_string(rest) +
                                     " bytes follow the last token (at most 3 of padding expected)");
    }
    return out;
}

// Returns the stream offset of the first reference at distance 1. The GBA BIOS routine for video
// memory writes half-words, so the byte just before may not be there yet when it is read back.
// Follows the tokens without unpacking; a bad header or a truncated stream also gives nullopt, so
// that result does not prove a stream valid.
std::optional<size_t> lz77FindUnsafeReference(std::span<const uint8_t> stream) {
    const std::optional<size_t> size = lz77UnpackedSize(stream);
    if (!size) return std::nullopt;
    size_t produced = 0;
    size_t pos = 4;
    while (produced < *size && pos < stream.size()) {
        const uint8_t flags = stream[pos++];
        for (int bit = 7; bit >= 0 && produced < *size; --bit) {
            if ((flags >> bit) & 1) {
                if (pos + 1 >= stream.size()) return std::nullopt;
                const size_t distance = (((stream[pos] & 0x0F) << 8) | stream[pos + 1]) + 1;
                if (distance == 1) return pos;
                produced += (stream[pos] >> 4) + kLz77MinLength;
                pos += 2;
            } else {
                if (pos >= stream.size()) return std::nullopt;
                ++produced;
                ++pos;
            }
        }
    }
    return std::nullopt;
}

} // namespace faldrane::gfx
