// The image reader in process: finding the emulator image's length by structure, and the CRC
// check that allows for fill bytes.
#include "cli/image_reader.h"

#include "cli_fixture.h"

#include <gtest/gtest.h>

namespace faldrane::cli::testing {
namespace {

ExpectedImage imageWith(size_t emulatorSize, uint8_t emulatorByte, std::vector<size_t> romSizes) {
    Pieces p = smallPieces();
    p.emulator.assign(emulatorSize, emulatorByte);
    std::vector<ExpectedGame> games;
    for (size_t i = 0; i < romSizes.size(); ++i) {
        std::vector<uint8_t> data = romBytes(romSizes[i], static_cast<uint32_t>(50 + i));
        std::string title = "G";
        title += std::to_string(i);
        games.push_back({title, referenceCrc(data), 0, 0, 0, 0, 0, 0, data});
    }
    return layOut(p, games);
}

TEST(ImageReader, FindsTheEmulatorLengthWhateverItIs) {
    struct Case {
        size_t emulator;
        uint64_t preferred;
        std::vector<size_t> roms;
    };
    const Case cases[] = {
        {12, 12, {64, 8}},    // the preferred length is right
        {12, 400, {64, 8}},   // found by the scan
        {0, 400, {16}},       // an empty override emulator image
        {1001, 332360, {4}},  // padded to 1,004
        {4096, 0, {}},        // no games at all
        {40, 40, {0, 0, 12}}, // games without data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emulator);
        ExpectedImage image = imageWith(c.emulator, 0, c.roms);
        std::optional<uint64_t> e = findEmulatorLength(image.bytes, c.preferred);
        ASSERT_TRUE(e);
        EXPECT_EQ(*e, (c.emulator + 3) / 4 * 4);
    }
}

TEST(ImageReader, LayoutListsPiecesAndGames) {
    ExpectedImage image = imageWith(20, 0x77, {100, 64});
    BuiltinPieces none{};
    std::optional<ImageLayout> layout = readImageLayout(image.bytes, none);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->pieces[0].length, 20u);
    EXPECT_EQ(layout->pieces[1].offset, 24u);
    EXPECT_EQ(layout->pieces[1].length, 8u);
    EXPECT_EQ(layout->pieces[4].offset, 48u);
    EXPECT_EQ(layout->countOffset, 80u);
    ASSERT_EQ(layout->games.size(), 2u);
    EXPECT_EQ(layout->games[0].title, "G0");
    EXPECT_EQ(layout->games[0].romSize, 100u);
    EXPECT_EQ(layout->games[1].headerOffset, 84u + 64 + 100);
    EXPECT_TRUE(layout->games[0].crcMatches);
    EXPECT_TRUE(layout->games[1].crcMatches);
    EXPECT_FALSE(layout->pieces[0].builtin);
}

TEST(ImageReader, RejectsStructuresThatDoNotEndAtTheEnd) {
    ExpectedImage image = imageWith(12, 0, {64});
    std::vector<uint8_t> bytes = image.bytes;
    EXPECT_TRUE(layoutFitsAt(bytes, 12));
    EXPECT_FALSE(layoutFitsAt(bytes, 8));
    EXPECT_FALSE(layoutFitsAt(bytes, 13)); // not a multiple of 4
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

TEST(ImageReader, CrcMatchAllowsUpToThreeFillBytes) {
    std::vector<uint8_t> data = romBytes(37, 60);
    for (size_t real : {37u, 36u, 35u, 34u, 33u}) {
        SCOPED_TRACE(real);
        uint32_t crc = referenceCrc(data.data(), real);
        // data holds `real` bytes of ROM followed by fill, padded to 40 in the image.
        std::vector<uint8_t> inImage(data.begin(), data.begin() + real);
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
} // namespace faldrane::cli::testing
