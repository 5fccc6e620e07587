/*
 * Checks an LZ77 codec from both sides: hand-written streams fix what the decoder and the
 * emulator's stream check accept and refuse, and generated inputs go through the compressor and
 * back. A stream is a 0x10 type byte, a 24-bit little-endian unpacked size, then flag bytes that
 * each announce up to eight tokens, highest bit first: 0 for a literal byte, 1 for a two-byte
 * reference. referenceDistances and bruteForceBits redo part of the work with their own code, so a
 * mistake shared by compressor and decompressor can still show. Random inputs use fixed seeds.
 */
#include "gfx/lz77.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace faldrane::gfx {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A refused compression is recorded as a non-fatal failure and yields an empty vector, so the
// caller runs on and must check the size before it reads header bytes.
Bytes mustCompress(const Bytes& data) {
    GfxResult<Bytes> stream = lz77Compress(data);
    EXPECT_TRUE(stream) << stream.error().message();
    return stream ? *stream : Bytes{};
}

// Our own walk over a stream's tokens, independent of the library: every back-reference's
// distance, in stream order.
std::vector<size_t> referenceDistances(const Bytes& stream) {
    std::vector<size_t> distances;
    // The size field is little-endian in bytes 1 to 3, so the stream must hold at least the four
    // header bytes; a token that runs past the end makes at() throw instead.
    const size_t size = stream[1] | (stream[2] << 8) | (stream[3] << 16);
    size_t produced = 0, pos = 4;
    while (produced < size) {
        const uint8_t flags = stream.at(pos++);
        // The walk stops inside a group once the size is reached, because the flag bits left over
        // stand for no token.
        for (int bit = 7; bit >= 0 && produced < size; --bit) {
            if (flags & (1 << bit)) {
                // The low nibble of the first byte is the top of a 12-bit distance less 1, the
                // high nibble the length less 3. The bytes 0x21 0x2B give distance 0x12B + 1 = 300
                // and length 2 + 3 = 5.
                distances.push_back((((stream.at(pos) & 15) << 8) | stream.at(pos + 1)) + 1);
                produced += (stream.at(pos) >> 4) + 3;
                pos += 2;
            } else {
                ++produced;
                ++pos;
            }
        }
    }
    return distances;
}

// The smallest number of bits any VRAM-safe parse can take, by exhaustive search over every
// (length, distance) pair: a check of the optimal parse that does not share its match finder.
uint64_t bruteForceBits(const Bytes& data) {
    const size_t n = data.size();
    // best[i] is the fewest bits that encode data from i to the end; best[n] stays 0 for the empty
    // rest. Filling from the back means each best[i + l] is final before best[i] reads it.
    std::vector<uint64_t> best(n + 1, 0);
    for (size_t i = n; i-- > 0;) {
        // A literal costs 9 bits, its flag and its byte; a reference below costs 17, its flag and
        // two bytes.
        best[i] = 9 + best[i + 1];
        // Distance 1 is left out since the BIOS writes VRAM two bytes at a time, so the byte just
        // before may not be in memory yet. The limit 4096 is the largest 12-bit value plus 1.
        for (size_t distance = 2; distance <= std::min<size_t>(i, 4096); ++distance) {
            size_t length = 0;
            // The source may run past i when distance is below length: the bytes there are ones
            // the decoder will have written by then, so an overlapping match is legal.
            while (length < 18 && i + length < n && data[i + length] == data[i + length - distance]) {
                ++length;
            }
            for (size_t l = 3; l <= length; ++l)
                best[i] = std::min(best[i], 17 + best[i + l]);
        }
    }
    return best[0];
}

size_t paddedStreamSize(uint64_t bits) {
    // Bits round up to whole bytes, then header and body round up to a multiple of 4. Ten equal
    // bytes cost 2 * 9 + 17 = 35 bits, so 5 bytes, 9 with the header, 12 when padded.
    return (4 + (bits + 7) / 8 + 3) / 4 * 4;
}

struct KnownStream {
    const char* name;
    Bytes stream;
    Bytes unpacked;
};

class Lz77KnownStreams : public ::testing::TestWithParam<KnownStream> {};

TEST_P(Lz77KnownStreams, DecompressesToTheExpectedBytes) {
    const KnownStream& c = GetParam();
    GfxResult<Bytes> out = lz77Decompress(c.stream, "known.bin");
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(*out, c.unpacked);
}

Bytes repeat(std::string_view piece, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// In three_byte_size the fourteen 0xF0 0x01 references copy 18 bytes each and the last one copies
// 3, so 2 + 14 * 18 + 3 = 257. The names double as test names, for which googletest takes only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    HandMade, Lz77KnownStreams,
    ::testing::Values(
        KnownStream{"empty", {0x10, 0, 0, 0}, {}},
        KnownStream{"literals", {0x10, 3, 0, 0, 0x00, 'a', 'b', 'c'}, bytesOf("abc")},
        KnownStream{
            "padding_after_last_token", {0x10, 3, 0, 0, 0x00, 'a', 'b', 'c', 0, 0, 0}, bytesOf("abc")},
        // fourth token a reference: length 6 = 3 + 3, distance 3 = 2 + 1
        KnownStream{"reference", {0x10, 9, 0, 0, 0x10, 'a', 'b', 'c', 0x30, 0x02}, bytesOf("abcabcabc")},
        // a reference overlapping its own output
        KnownStream{"overlapping", {0x10, 10, 0, 0, 0x20, 'a', 'b', 0x50, 0x01}, repeat("ab", 5)},
        // distance 1 is valid in the format (our compressor never writes it)
        KnownStream{"distance_one", {0x10, 4, 0, 0, 0x40, 'z', 0x00, 0x00}, bytesOf("zzzz")},
        KnownStream{"longest_reference", {0x10, 20, 0, 0, 0x20, 'x', 'y', 0xF0, 0x01}, repeat("xy", 10)},
        // nine literals need a second flag byte
        KnownStream{"second_flag_byte",
                    {0x10, 9, 0, 0, 0x00, '1', '2', '3', '4', '5', '6', '7', '8', 0x00, '9'},
                    bytesOf("123456789")},
        // the unpacked size ends inside a flag group: the unused flag bits are ignored
        KnownStream{"size_ends_mid_group", {0x10, 2, 0, 0, 0x3F, 'o', 'k'}, bytesOf("ok")},
        // the size's upper bytes: 0x000101 = 257 bytes, two literals and 15 references
        KnownStream{"three_byte_size",
                    {0x10, 0x01, 0x01, 0x00, 0x3F, 'q',  'q',  0xF0, 0x01, 0xF0, 0x01, 0xF0, 0x01,
                     0xF0, 0x01, 0xF0, 0x01, 0xF0, 0x01, 0xFF, 0xF0, 0x01, 0xF0, 0x01, 0xF0, 0x01,
                     0xF0, 0x01, 0xF0, 0x01, 0xF0, 0x01, 0xF0, 0x01, 0xF0, 0x01, 0x80, 0x00, 0x01},
                    repeat("q", 257)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lz77Decompress, FarReferenceUsesTheDistanceHighBits) {
    // 300 distinct-ish literals, then a reference of length 5 at distance 300 (299 = 0x12B).
    Bytes stream{0x10, 0x31, 0x01, 0x00}; // 305 bytes
    Bytes expected;
    for (int i = 0; i < 300; ++i) {
        // A zero flag byte before each eight literals makes a full group 9 bytes long, which the
        // offset 4 + 37 * 9 below relies on.
        if (i % 8 == 0) stream.push_back(0x00);
        stream.push_back(static_cast<uint8_t>(i * 7));
        expected.push_back(static_cast<uint8_t>(i * 7));
    }
    // token 300 is the fifth of its group (300 % 8 == 4): the group's flag byte was pushed at 296
    stream[4 + 37 * 9] |= 0x08;
    // Length 2 + 3 = 5 and distance 0x12B + 1 = 300: from output position 300 the copy starts at
    // byte 0, hence the first five bytes repeated in expected.
    stream.push_back(0x21);
    stream.push_back(0x2B);
    for (int i = 0; i < 5; ++i)
        expected.push_back(expected[i]);
    GfxResult<Bytes> out = lz77Decompress(stream, "far.bin");
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_EQ(*out, expected);
}

struct BadStream {
    const char* name;
    Bytes stream;
    const char* problem; // expected in the message
};

class Lz77BadStreams : public ::testing::TestWithParam<BadStream> {};

TEST_P(Lz77BadStreams, AreRejectedWithTheFileAndTheProblem) {
    const BadStream& c = GetParam();
    GfxResult<Bytes> out = lz77Decompress(c.stream, "bad.bin");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, GfxErrorKind::BadStream);
    EXPECT_EQ(out.error().path, "bad.bin");
    EXPECT_NE(out.error().message().find(c.problem), std::string::npos) << out.error().message();
    EXPECT_EQ(out.error().message().rfind("bad.bin: ", 0), 0u);
}

// Some refusals sit just past a limit: reference_past_size has 2 bytes out and copies 3 into a
// size of 4, and bytes_after_end leaves four bytes behind the last token where
// padding_after_last_token passes with three.
INSTANTIATE_TEST_SUITE_P(
    HandMade, Lz77BadStreams,
    ::testing::Values(
        BadStream{"no_bytes", {}, "too short"}, BadStream{"short_header", {0x10, 0, 0}, "too short"},
        BadStream{"other_type", {0x11, 3, 0, 0, 0, 'a', 'b', 'c'}, "type byte 0x11"},
        BadStream{"huffman_type", {0x28, 0, 0, 0}, "type byte 0x28"},
        BadStream{"no_flag_byte", {0x10, 1, 0, 0}, "truncated"},
        BadStream{"missing_literal", {0x10, 5, 0, 0, 0x00, 'a', 'b', 'c'}, "truncated"},
        BadStream{"half_reference", {0x10, 6, 0, 0, 0x10, 'a', 'b', 'c', 0x00}, "truncated"},
        BadStream{"missing_reference", {0x10, 6, 0, 0, 0x10, 'a', 'b', 'c'}, "truncated"},
        BadStream{"missing_next_group", {0x10, 9, 0, 0, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, "truncated"},
        BadStream{"reference_before_start", {0x10, 3, 0, 0, 0x80, 0x00, 0x00}, "reaches 1 bytes back"},
        BadStream{"reference_too_far", {0x10, 5, 0, 0, 0x20, 'a', 'b', 0x00, 0x02}, "reaches 3 bytes back"},
        BadStream{"reference_past_size", {0x10, 4, 0, 0, 0x20, 'a', 'b', 0x00, 0x01}, "overrun"},
        BadStream{"bytes_after_end", {0x10, 1, 0, 0, 0x00, 'a', 0, 0, 0, 0}, "overrun"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lz77Decompress, EveryTruncationOfARealStreamIsRejected) {
    Bytes data;
    for (int i = 0; i < 2000; ++i)
        data.push_back(static_cast<uint8_t>((i * i) % 37));
    const Bytes stream = mustCompress(data);
    // The shortest prefix that unpacks marks the end of the last token; the padding follows it.
    size_t shortest = 0;
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        const bool ok = bool(lz77Decompress(std::span(stream).first(cut), "cut.bin"));
        // Zero can mean not found yet because an empty prefix is refused. Setting shortest before
        // the check below puts the first good cut among those expected to unpack.
        if (ok && shortest == 0) shortest = cut;
        if (shortest == 0)
            EXPECT_FALSE(ok) << cut;
        else
            EXPECT_TRUE(ok) << cut;
    }
    EXPECT_GT(shortest, stream.size() - 4);
}

// The rule by which the emulator image takes a block: stricter than nothing where the BIOS would
// read or write outside its buffers, laxer than the decoder about what follows the last token.
TEST(Lz77StreamValid, TakesWhatTheBiosUnpacksWithinItsBuffers) {
    struct Case {
        const char* name;
        Bytes stream;
        uint32_t size;
        bool valid;
    };
    // Unlike lz77Decompress, this check accepts a last reference that runs past the size and four
    // bytes behind the last token, but it refuses a header size that differs from the one the
    // caller passes.
    const Case cases[] = {
        {"literals", {0x10, 3, 0, 0, 0x00, 'a', 'b', 'c'}, 3, true},
        {"another size", {0x10, 3, 0, 0, 0x00, 'a', 'b', 'c'}, 4, false},
        {"other type", {0x11, 3, 0, 0, 0x00, 'a', 'b', 'c'}, 3, false},
        {"short header", {0x10, 0, 0}, 0, false},
        {"empty stream", {0x10, 0, 0, 0}, 0, true},
        {"distance 1", {0x10, 5, 0, 0, 0x40, 'a', 0x10, 0x00}, 5, true},
        {"reference before the start", {0x10, 3, 0, 0, 0x80, 0x00, 0x00}, 3, false},
        {"reference reaching too far", {0x10, 5, 0, 0, 0x20, 'a', 'b', 0x00, 0x02}, 5, false},
        {"reference past the size", {0x10, 4, 0, 0, 0x20, 'a', 'b', 0x00, 0x01}, 4, true},
        {"bytes behind the last token", {0x10, 1, 0, 0, 0x00, 'a', 0, 0, 0, 0}, 1, true},
        {"literal missing", {0x10, 5, 0, 0, 0x00, 'a', 'b', 'c'}, 5, false},
        {"half a reference", {0x10, 6, 0, 0, 0x10, 'a', 'b', 'c', 0x00}, 6, false},
        {"next group missing", {0x10, 9, 0, 0, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 9, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lz77_stream_valid(c.stream.data(), static_cast<uint32_t>(c.stream.size()), c.size) != 0,
                  c.valid)
            << c.name;
}

TEST(Lz77Compress, KnownStreams) {
    struct Case {
        Bytes data;
        Bytes stream;
    };
    // From the second 'A', "ABC" plus "DEFGHIJK" would cost 17 + 17 = 34 bits, against 9 + 17 = 26
    // for a literal and one reference. That reference, 0x70 0x0B, has length 10 and distance 12.
    const Bytes betterWithALiteral = bytesOf("ABCzBCDEFGHIJKwABCDEFGHIJK");
    const std::vector<Case> cases = {
        {{}, {0x10, 0, 0, 0}},
        {bytesOf("abc"), {0x10, 3, 0, 0, 0x00, 'a', 'b', 'c'}},
        // no distance 1: two literals, then length 8 at distance 2
        {repeat("a", 10), {0x10, 10, 0, 0, 0x20, 'a', 'a', 0x50, 0x01, 0, 0, 0}},
        // the longest match at 'A' ("ABC", distance 15) would leave "DEFGHIJK" to a second
        // reference; the smaller stream writes 'A' as a literal and "BCDEFGHIJK" as one reference
        {betterWithALiteral, {0x10, 26,  0,   0,   0x00, 'A', 'B', 'C', 'z',  'B',  'C',  'D', 'E', 0x00,
                              'F',  'G', 'H', 'I', 'J',  'K', 'w', 'A', 0x80, 0x70, 0x0B, 0,   0,   0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mustCompress(c.data), c.stream) << std::string(c.data.begin(), c.data.end());
    }
}

TEST(Lz77Compress, RefusesMoreThanTheHeaderCanHold) {
    const Bytes tooLarge(kLz77MaxUnpacked + 1, 0);
    GfxResult<Bytes> out = lz77Compress(tooLarge, "huge.bin");
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().kind, GfxErrorKind::TooLarge);
    EXPECT_EQ(out.error().path, "huge.bin");
}

TEST(Lz77FindUnsafeReference, FindsDistanceOneOnly) {
    const Bytes unsafe{0x10, 4, 0, 0, 0x40, 'z', 0x00, 0x00};
    const Bytes safe{0x10, 10, 0, 0, 0x20, 'a', 'b', 0x50, 0x01};
    // The result is the offset of the reference's first byte: the flag byte is at 4, 'a' and 'b'
    // at 5 and 6, a distance 2 reference at 7, 'b' at 9, so the distance 1 reference is at 10.
    const Bytes unsafeLater{0x10, 10, 0, 0, 0x28, 'a', 'b', 0x00, 0x01, 'b', 0x10, 0x00};
    EXPECT_EQ(lz77FindUnsafeReference(unsafe), std::optional<size_t>(6));
    EXPECT_EQ(lz77FindUnsafeReference(safe), std::nullopt);
    EXPECT_EQ(lz77FindUnsafeReference(unsafeLater), std::optional<size_t>(10));
}

// Inputs that stress the parser: runs, periods around the window size, noise.
struct Input {
    const char* name;
    std::function<Bytes()> make;
};

Bytes randomBytes(size_t n, unsigned alphabet, unsigned seed) {
    // mt19937 gives the same sequence on every platform, and the plain remainder keeps that, which
    // a standard distribution would not promise. The alphabet must lie in 1 to 256.
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(random() % alphabet);
    return out;
}

Bytes periodic(size_t n, size_t period, unsigned seed) {
    const Bytes unit = randomBytes(period, 256, seed);
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = unit[i % period];
    return out;
}

class Lz77RoundTrip : public ::testing::TestWithParam<Input> {};

TEST_P(Lz77RoundTrip, UnpacksToTheInputWithoutDistanceOne) {
    const Bytes data = GetParam().make();
    const Bytes stream = mustCompress(data);
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(stream.size() % 4, 0u);
    EXPECT_EQ(lz77UnpackedSize(stream), std::optional<size_t>(data.size()));
    GfxResult<Bytes> back = lz77Decompress(stream, "round.bin");
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, data);
    const std::vector<size_t> distances = referenceDistances(stream);
    EXPECT_TRUE(std::none_of(distances.begin(), distances.end(), [](size_t d) { return d < 2; }));
    EXPECT_TRUE(std::all_of(distances.begin(), distances.end(), [](size_t d) { return d <= 4096; }));
    EXPECT_EQ(lz77FindUnsafeReference(stream), std::nullopt);
    EXPECT_TRUE(lz77_stream_valid(stream.data(), static_cast<uint32_t>(stream.size()),
                                  static_cast<uint32_t>(data.size())))
        << "the emulator image takes it";
    // never worse than storing: a flag bit per literal, a header and padding
    EXPECT_LE(stream.size(), 4 + data.size() + (data.size() + 7) / 8 + 3);
}

// Periods 4095, 4096 and 4097 lie around the largest distance; at 4097 a whole period back is out
// of reach. In three_equal no reference fits, because distance 2 first works at the third byte,
// where one byte is left.
INSTANTIATE_TEST_SUITE_P(
    Adversarial, Lz77RoundTrip,
    ::testing::Values(Input{"one_byte", [] { return Bytes{0x42}; }},
                      Input{"two_bytes",
                            [] {
                                return Bytes{7, 7};
                            }},
                      Input{"three_equal",
                            [] {
                                return Bytes{7, 7, 7};
                            }},
                      Input{"zeros", [] { return Bytes(38400, 0); }},
                      Input{"ones", [] { return Bytes(5001, 0xFF); }},
                      Input{"period_2", [] { return periodic(10000, 2, 1); }},
                      Input{"period_3", [] { return periodic(10000, 3, 2); }},
                      Input{"period_17", [] { return periodic(10000, 17, 3); }},
                      Input{"period_4095", [] { return periodic(12000, 4095, 4); }},
                      Input{"period_4096", [] { return periodic(12000, 4096, 5); }},
                      Input{"period_4097", [] { return periodic(12000, 4097, 6); }},
                      Input{"noise", [] { return randomBytes(20000, 256, 7); }},
                      Input{"two_symbols", [] { return randomBytes(20000, 2, 8); }},
                      Input{"four_symbols", [] { return randomBytes(20000, 4, 9); }},
                      Input{"runs",
                            [] {
                                Bytes out;
                                std::mt19937 random(10);
                                while (out.size() < 20000)
                                    out.insert(out.end(), 1 + random() % 40, uint8_t(random()));
                                return out;
                            }},
                      Input{"text",
                            [] { return repeat("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG. ", 300); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lz77Compress, OptimalParseIsTrulyOptimalOnSmallInputs) {
    std::mt19937 random(11);
    for (int round = 0; round < 150; ++round) {
        const size_t n = random() % 200;
        const Bytes data = randomBytes(n, 2 + random() % 5, static_cast<unsigned>(random()));
        const Bytes optimal = mustCompress(data);
        // Sizes are compared, not bytes, because different parses can cost the same. The inputs
        // stay under 200 bytes for the exhaustive search, and few symbols give it many matches to
        // weigh.
        EXPECT_EQ(optimal.size(), paddedStreamSize(bruteForceBits(data))) << "round " << round;
        GfxResult<Bytes> back = lz77Decompress(optimal, "small.bin");
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(*back, data);
    }
}

} // namespace
} // namespace faldrane::gfx
