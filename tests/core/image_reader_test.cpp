// The image reader: finding the emulator image's length by structure (in linear time, also on
// bytes made to defeat it), the layout it reports, headers read back as the writer made them,
// and the CRC check that allows for fill bytes.
#include "core/image_builder.h"
#include "core/image_reader.h"
#include "core/rom_probe.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace faldrane {
namespace {

using test::append;
using test::appendLe32;
using test::referenceCrc;

struct LaidOutGame {
    std::string title;
    std::vector<uint8_t> data; // padded here to a multiple of 4
};

// An image laid out by hand: an emulator image of emulatorSize bytes of emulatorByte (padded),
// four small blocks, the count and the games, each header holding its CRC and the given title.
std::vector<uint8_t> imageWith(size_t emulatorSize, uint8_t emulatorByte,
                               const std::vector<size_t>& romSizes) {
    std::vector<uint8_t> image(padTo4(emulatorSize), 0);
    std::fill(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(emulatorSize), emulatorByte);
    for (size_t length : {8, 4, 4, 12}) {
        appendLe32(image, static_cast<uint32_t>(length));
        append(image, std::vector<uint8_t>(length, 0x10)); // blocks that look compressed
    }
    appendLe32(image, static_cast<uint32_t>(romSizes.size()));
    for (size_t i = 0; i < romSizes.size(); ++i) {
        std::vector<uint8_t> data = test::patternBytes(romSizes[i], static_cast<uint32_t>(50 + i));
        std::string title = "G";
        title += std::to_string(i);
        title.resize(kTitleSize, '\0');
        image.insert(image.end(), title.begin(), title.end());
        for (uint32_t word :
             {static_cast<uint32_t>(padTo4(data.size())), referenceCrc(data), 0u, 0u, 0u, 0u, 0u, 0u})
            appendLe32(image, word);
        data.resize(padTo4(data.size()), 0);
        append(image, data);
    }
    return image;
}

TEST(ImageReader, FindsTheEmulatorLengthWhateverItIs) {
    struct Case {
        size_t emulator;
        uint64_t preferred;
        std::vector<size_t> roms;
    };
    const Case cases[] = {
        {12, 12, {64, 8}},    // the preferred length is right
        {12, 400, {64, 8}},   // found by the search
        {0, 400, {16}},       // an empty override emulator image
        {1001, 332360, {4}},  // padded to 1,004
        {4096, 0, {}},        // no games at all
        {40, 40, {0, 0, 12}}, // games without data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emulator);
        std::vector<uint8_t> image = imageWith(c.emulator, 0, c.roms);
        std::optional<uint64_t> e = findEmulatorLength(image, c.preferred);
        ASSERT_TRUE(e);
        EXPECT_EQ(*e, padTo4(c.emulator));
    }
}

TEST(ImageReader, LayoutListsPiecesAndGames) {
    std::vector<uint8_t> image = imageWith(20, 0x77, {100, 64});
    std::vector<uint8_t> emulator(20, 0x77);
    BuiltinPieces builtin{};
    builtin.emulator = emulator;
    std::optional<ImageLayout> layout = readImageLayout(image, builtin);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->fileSize, image.size());
    EXPECT_EQ(layout->pieces[0].length, 20u);
    EXPECT_TRUE(layout->pieces[0].builtin);
    EXPECT_EQ(layout->pieces[1].piece, Piece::BackgroundBin);
    EXPECT_EQ(layout->pieces[1].offset, 24u);
    EXPECT_EQ(layout->pieces[1].length, 8u);
    EXPECT_FALSE(layout->pieces[1].builtin);
    EXPECT_EQ(layout->pieces[4].offset, 52u);
    EXPECT_EQ(layout->pieces[4].length, 12u);
    EXPECT_EQ(layout->countOffset, 64u);
    EXPECT_EQ(layout->count, 2u);
    ASSERT_EQ(layout->games.size(), 2u);
    EXPECT_EQ(layout->games[0].headerOffset, 68u);
    EXPECT_EQ(layout->games[0].header.titleText(), "G0");
    EXPECT_EQ(layout->games[0].header.romSize, 100u);
    EXPECT_EQ(layout->games[1].headerOffset, 68u + 64 + 100);
    EXPECT_TRUE(layout->games[0].crcMatches);
    EXPECT_TRUE(layout->games[1].crcMatches);
    image[layout->games[1].dataOffset()] ^= 1;
    EXPECT_FALSE(readImageLayout(image, builtin)->games[1].crcMatches);
}

TEST(ImageReader, HeadersReadBackAsTheWriterMadeThem) {
    GameSettings s;
    s.setTitle("Space Race Two");
    s.crc = 0x11223344;
    s.flags = 0x00120099;
    s.extraSettings = 0xFFFFFFFF;
    s.scrollAddress = 0x7E0010;
    s.scrollAddress2 = 0x7E0012;
    s.scrollScale = 150;
    s.scrollOffset = -8;
    GameHeaderBytes header = makeGameHeader(s, 0x00100004);
    GameSettings back = decodeGameHeader(header);
    EXPECT_EQ(back.titleText(), "SPACE RACE TWO");
    EXPECT_EQ(back.romSize, 0x00100004u);
    EXPECT_EQ(back.crc, s.crc);
    EXPECT_EQ(back.flags, s.flags);
    EXPECT_EQ(back.extraSettings, s.extraSettings);
    EXPECT_EQ(back.scrollAddress, s.scrollAddress);
    EXPECT_EQ(back.scrollAddress2, s.scrollAddress2);
    EXPECT_EQ(back.scrollScale, 384); // as written: 8.8 fixed point
    EXPECT_EQ(back.scrollOffset, -8);

    // A title field without a terminator reads as its first 31 bytes, as every title does (the
    // handheld lists no such game).
    std::vector<uint8_t> image = imageWith(8, 0, {4});
    const uint64_t title = readImageLayout(image, BuiltinPieces{})->games[0].headerOffset;
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(title), kTitleSize, uint8_t{'A'});
    std::optional<ImageLayout> layout = readImageLayout(image, BuiltinPieces{});
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->games[0].header.titleText(), std::string(kMaxTitleLength, 'A'));
}

TEST(ImageReader, RejectsStructuresThatDoNotEndAtTheEnd) {
    std::vector<uint8_t> bytes = imageWith(12, 0, {64});
    EXPECT_TRUE(layoutFitsAt(bytes, 12));
    EXPECT_FALSE(layoutFitsAt(bytes, 8));
    EXPECT_FALSE(layoutFitsAt(bytes, 13)); // not a multiple of 4
    EXPECT_FALSE(layoutFitsAt(bytes, bytes.size() + 4));
    bytes.push_back(0);
    EXPECT_FALSE(findEmulatorLength(bytes, 12));
    bytes.pop_back();
    bytes.erase(bytes.end() - 4, bytes.end());
    EXPECT_FALSE(findEmulatorLength(bytes, 12));
    EXPECT_FALSE(findEmulatorLength(std::vector<uint8_t>{}, 0));
    EXPECT_FALSE(findEmulatorLength(std::vector<uint8_t>(19, 0), 0));
    // Twenty zero bytes are a valid image: an empty emulator image, four empty blocks, no games.
    EXPECT_EQ(findEmulatorLength(std::vector<uint8_t>(20, 0), 0), 0u);
}

// Bytes in 64-byte periods whose word at byte 20 is count and every other word 0. A candidate
// length e 4 bytes past a period's start sees four empty blocks and this count, then headers of
// romSize 0 every 64 bytes: exactly one such e lets its count of headers end at the end of the
// file (periods * 64 + 24 bytes long), and every smaller one walks count headers before it
// fails. An odd count rejects the other candidates at a block's length.
std::vector<uint8_t> crafted(size_t periods, uint32_t count) {
    std::vector<uint8_t> bytes(periods * 64 + 24, 0);
    for (size_t at = 20; at + 4 <= bytes.size(); at += 64)
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(count >> (8 * i));
    return bytes;
}

// The search the reader's linear one replaced: every candidate walked on its own.
std::optional<uint64_t> searchOneByOne(std::span<const uint8_t> image) {
    for (uint64_t e = 0; e + 20 <= image.size(); e += 4)
        if (layoutFitsAt(image, e)) return e;
    return std::nullopt;
}

TEST(ImageReader, CraftedBytesAreSearchedInLinearTime) {
    // Small enough to check against the candidate-by-candidate search.
    for (auto [periods, count] : {std::pair<size_t, uint32_t>{300, 101}, {300, 301}, {64, 1}, {2, 0}}) {
        SCOPED_TRACE(count);
        std::vector<uint8_t> bytes = crafted(periods, count);
        EXPECT_EQ(findEmulatorLength(bytes, 4), searchOneByOne(bytes));
    }
    // 8 MiB: the candidate-by-candidate search walks about 4 billion headers here.
    const size_t periods = size_t{1} << 17;
    const uint32_t count = (1u << 16) + 1;
    std::vector<uint8_t> bytes = crafted(periods, count);
    const uint64_t fits = 64 * (periods - count) + 4;
    EXPECT_EQ(findEmulatorLength(bytes, 4), fits);
    std::optional<ImageLayout> layout = readImageLayout(bytes, BuiltinPieces{});
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->pieces[0].length, fits);
    EXPECT_EQ(layout->count, count);
    EXPECT_EQ(layout->games.size(), count);
    EXPECT_EQ(layout->games.back().dataOffset(), bytes.size());
}

TEST(ImageReader, CrcMatchAllowsUpToThreeFillBytes) {
    std::vector<uint8_t> data = test::patternBytes(37, 60);
    for (size_t real : {37u, 36u, 35u, 34u, 33u}) {
        SCOPED_TRACE(real);
        uint32_t crc = referenceCrc(data.data(), real);
        // data holds `real` bytes of ROM followed by fill, padded to 40 in the image.
        std::vector<uint8_t> inImage(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(real));
        inImage.resize(40, 0xEE);
        EXPECT_EQ(dataMatchesCrc(inImage, crc), real >= 37); // 40 - 3 is the shortest real end
    }
    EXPECT_TRUE(dataMatchesCrc({}, 0));
    EXPECT_FALSE(dataMatchesCrc({}, 1));
    std::vector<uint8_t> four = {1, 2, 3, 4};
    EXPECT_TRUE(dataMatchesCrc(four, referenceCrc(four.data(), 1)));
    EXPECT_TRUE(dataMatchesCrc(four, referenceCrc(four.data(), 4)));
    EXPECT_FALSE(dataMatchesCrc(four, referenceCrc(four.data(), 4) ^ 1));
}

} // namespace
} // namespace faldrane
