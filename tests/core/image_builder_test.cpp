/*
 * Builds whole images with writeImage and compares them byte for byte with images put together
 * here. An image is the emulator, four pieces each behind a 32-bit length, the number of games,
 * and then a 64-byte header and padded data for each game. The fixture supplies small built-in
 * pieces and one temporary folder that holds the ROMs, the override files and the output. Tests
 * usually add games, change files or the job, call writeImage, and check its result, the output
 * and any temporary files left. The first tests cover the helpers that shape the header and the
 * scale.
 */
#include "core/path_text.h"
#include "core/image_builder.h"
#include "core/rom_probe.h"

#include "support/test_files.h"
#include "support/file_size_limit.h"
#include "support/memory_limit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace faldrane {
namespace {

using test::append;
using test::appendLe32;
using test::readLe32;
using test::TempFolder;

TEST(OverrideFileName, Names) {
    EXPECT_EQ(overrideFileName(Piece::Emulator), "faldrane_debug.bin");
    EXPECT_EQ(overrideFileName(Piece::BackgroundBin), "background.bin");
    EXPECT_EQ(overrideFileName(Piece::BackgroundPal), "background.pal");
    EXPECT_EQ(overrideFileName(Piece::FontBin), "font.bin");
    EXPECT_EQ(overrideFileName(Piece::FontPal), "font.pal");
    // The emulator comes first and has no length in front of it, so the image starts with its very
    // first byte. The length fields belong to the four pieces after it.
    EXPECT_FALSE(hasLengthField(Piece::Emulator));
    EXPECT_TRUE(hasLengthField(Piece::FontPal));
}

// The scale is percent * 256 / 100, rounded down: 33 gives 84.48 and so 84. Negative values become
// 0. From 8388608 on, the product no longer fits 32 bits and needs a wider type. At 838860800 the
// result itself would be 2147483648, one too many, so it stays at INT32_MAX.
TEST(ConvertScale, Table) {
    const std::pair<int32_t, int32_t> cases[] = {
        {100, 256},
        {50, 128},
        {33, 84},
        {1, 2},
        {150, 384},
        {0, 0},
        {-20, 0},
        {INT32_MIN, 0},
        {8388607, 21474833},
        {8388608, 21474836},
        {838860799, 2147483645},
        {838860800, INT32_MAX},
        {INT32_MAX, INT32_MAX},
    };
    for (auto [percent, scale] : cases)
        EXPECT_EQ(convertScale(percent), scale) << percent;
}

TEST(MakeGameHeader, LayoutByteForByte) {
    GameSettings s;
    s.setTitle("Space Race Two 2: ok!");
    // Unlike the size passed in the call below, this value must not appear in the header. A ROM's
    // length can change after the entry was made.
    s.romSize = 999; // the header takes the size it is given
    s.crc = 0x11223344;
    s.flags = 0x00120099;
    s.extraSettings = 0xFFFFFFFF;
    s.scrollAddress = 0x7E0010;
    s.scrollAddress2 = 0x7E0012;
    s.scrollScale = 150;
    s.scrollOffset = -8;
    s.patchText = std::make_shared<std::string>("|0=AA\n");
    std::array<uint8_t, kGameHeaderSize> h = makeGameHeader(s, 0x00100004);

    std::vector<uint8_t> expected;
    const std::string title = "SPACE RACE TWO 2: OK!";
    expected.insert(expected.end(), title.begin(), title.end());
    // The title is 21 bytes long, and zeros fill its field to 32. The eight words follow without a
    // gap, which makes 64 bytes.
    expected.resize(32, 0);
    // Words in header order, low byte first. The scale is already converted, 150 to 384, and the
    // offset of -8 appears in two's complement. The patch text leaves no trace in the header.
    for (uint32_t v :
         {0x00100004u, 0x11223344u, 0x00120099u, 0xFFFFFFFFu, 0x7E0010u, 0x7E0012u, 384u, 0xFFFFFFF8u})
        appendLe32(expected, v);
    EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.end()), expected);
}

TEST(MakeGameHeader, TitleUpperCasesOnlyAToZ) {
    GameSettings s;
    // The 0xE9 byte is a letter in Latin-1, and the brackets and braces lie just outside the
    // ranges of the ASCII letters. All must pass unchanged, so the conversion may not depend on
    // the locale. The explicit length covers all 17 bytes.
    s.setTitle(std::string("abc xyz 09 \xe9_[]{}", 17));
    auto h = makeGameHeader(s, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()), 17),
              std::string("ABC XYZ 09 \xe9_[]{}", 17));
    s.title.fill('a'); // a record that lost its terminator still gets one in the image
    h = makeGameHeader(s, 0);
    // Byte 30 is the last one a title may use, and byte 31 is kept for the terminator.
    EXPECT_EQ(h[30], 'A');
    EXPECT_EQ(h[31], 0);
}

TEST(BuiltinEstimate, SumOfPieces) {
    std::vector<uint8_t> a(8), b(12), c(4), d(0), e(32);
    BuiltinPieces p{a, b, c, d, e};
    // 8 + 12 + 4 + 0 + 32 = 56: only the pieces' own bytes count, not their length fields.
    EXPECT_EQ(builtinEstimate(p), 56u);
    EXPECT_EQ(p.bytes(Piece::FontBin).size(), 0u);
    // The same address, not merely equal bytes: BuiltinPieces refers to the caller's memory and
    // copies nothing, so that memory has to outlive it.
    EXPECT_EQ(p.bytes(Piece::FontPal).data(), e.data());
}

// Gives each test a job with five small pieces, an empty settings database and a folder of its
// own. addGame fills the entry list that writeImage takes; builtinPrefix and appendGame build the
// bytes to expect. The pieces differ in content and mostly in length, so a swapped or missing one
// shows in the comparison.
class ImageBuilderTest : public testing::Test {
  protected:
    ImageBuilderTest()
        : emulator({'E', 'M', 'U', 'L', 'A', 'T', 'O', 'R'}), backgroundBin(test::patternBytes(12, 1)),
          backgroundPal({'B', 'P', 'A', 'L'}), fontBin(test::patternBytes(8, 2)),
          fontPal({'F', 'P', 'A', 'L'}) {
        // The job views these vectors without owning them. A test may empty a view in the job, but
        // resizing a vector would leave its view dangling.
        job.pieces = {emulator, backgroundBin, backgroundPal, fontBin, fontPal};
        // Override files are looked for in this folder, so a test replaces a piece simply by
        // writing a file with the right name here.
        job.startDir = dir.str();
        folder = std::make_shared<const std::string>(dir.str());
        output = dir.file("Faldrane.GBA");
    }

    // The pieces ahead of the count, as the built-in ones lay them out: 52 bytes.
    std::vector<uint8_t> builtinPrefix() const {
        std::vector<uint8_t> out = emulator;
        for (const std::vector<uint8_t>* piece : {&backgroundBin, &backgroundPal, &fontBin, &fontPal}) {
            // 8 for the emulator, then 4 + 12, 4 + 4, 4 + 8 and 4 + 4, which makes 52. The fixed
            // offsets in the tests rest on this: the count at 52, the first header at 56, its data
            // at 120.
            appendLe32(out, static_cast<uint32_t>(piece->size()));
            append(out, *piece);
        }
        return out;
    }

    // A ROM file in the test folder and its entry.
    GameEntry& addGame(const std::string& name, const std::vector<uint8_t>& bytes) {
        test::writeFile(dir.file(name), bytes);
        std::optional<GameEntry> entry = makeGameEntry(folder, name, database);
        EXPECT_TRUE(entry) << name;
        // Each entry has its own allocation, because the list holds plain pointers and callers
        // keep the returned reference. Both would dangle if the entries lay in the vector itself
        // and it grew. A file that gives no entry fails the test but still yields an empty one to
        // refer to.
        games.push_back(std::make_unique<GameEntry>(entry ? std::move(*entry) : GameEntry{}));
        entries.push_back(games.back().get());
        return *games.back();
    }

    // The header and data that a game with these file bytes gets in the image.
    static void appendGame(std::vector<uint8_t>& out, const GameEntry& entry,
                           const std::vector<uint8_t>& fileBytes) {
        std::vector<uint8_t> data;
        // A file no longer than its skipped header has no data at all; without this test the range
        // would start behind its end.
        if (fileBytes.size() > entry.headerSkip)
            data.assign(fileBytes.begin() + entry.headerSkip, fileBytes.end());
        // The data is filled with zeros to a multiple of 4, and the header records the filled
        // length: 1048577 bytes become 1048580. The other header fields come from the entry, so
        // its CRC stays the one found when the entry was made.
        data.resize(padTo4(data.size()), 0);
        auto header = makeGameHeader(entry.settings, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), header.begin(), header.end());
        append(out, data);
    }

    // Temporary files carry ".tmp" in their names. An empty list after a run means that the output
    // was either renamed into place or cleaned up.
    std::vector<std::string> tempLeftovers() const {
        std::vector<std::string> left;
        for (const std::string& name : dir.listing())
            if (name.find(".tmp") != std::string::npos) left.push_back(name);
        return left;
    }

    // Stands in for the settings database, with blocks keyed by CRC. It starts empty, so a game's
    // first lookup finds nothing. A map keeps its nodes in place, so a pointer from Find stays
    // valid while other blocks are stored.
    class Database : public SettingsLookup {
      public:
        const GameSettings* Find(uint32_t crc) const override {
            auto it = blocks.find(crc);
            return it == blocks.end() ? nullptr : &it->second;
        }
        void Store(const GameSettings& s) override { blocks[s.crc] = s; }
        std::map<uint32_t, GameSettings> blocks;
    };

    TempFolder dir;
    std::vector<uint8_t> emulator, backgroundBin, backgroundPal, fontBin, fontPal;
    ImageJob job;
    std::vector<const GameEntry*> entries;
    std::shared_ptr<const std::string> folder;
    std::string output;
    Database database;
    std::vector<std::unique_ptr<GameEntry>> games;
};

TEST_F(ImageBuilderTest, OneGameLayout) {
    std::vector<uint8_t> rom = test::patternBytes(1048576, 3);
    GameEntry& game = addGame("one.smc", rom);
    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result) << result.failure.path;
    EXPECT_EQ(result.gamesWritten, 1u);

    std::vector<uint8_t> image = test::readFileBytes(output);
    // 52 bytes of pieces, 4 for the count, 64 for the header, and the ROM, whose length is a
    // multiple of 4 and needs no fill.
    ASSERT_EQ(image.size(), 52u + 4 + 64 + 1048576);
    EXPECT_EQ(result.bytesWritten, image.size());
    std::vector<uint8_t> expected = builtinPrefix();
    ASSERT_EQ(expected.size(), 52u);
    appendLe32(expected, 1);
    appendGame(expected, game, rom);
    EXPECT_TRUE(image == expected);
    EXPECT_EQ(readLe32(image, 52), 1u);
    // Offsets 32 and 36 in the header hold the data's length and the CRC, right behind the title.
    EXPECT_EQ(readLe32(image, 56 + 32), 1048576u);
    EXPECT_EQ(readLe32(image, 56 + 36), crc32(rom));
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), image.begin() + 120));
    EXPECT_TRUE(result.missing.empty());
    EXPECT_TRUE(tempLeftovers().empty());
}

TEST_F(ImageBuilderTest, HeaderSkipPaddingAndEmptyBodies) {
    // 1049088 is 1048576 + 512: a ROM of 1 MiB with a 512-byte header in front, which the image
    // leaves out.
    std::vector<uint8_t> withHeader = test::patternBytes(1049088, 4);
    std::vector<uint8_t> odd = test::patternBytes(1048577, 5);
    std::vector<uint8_t> tiny = test::patternBytes(510, 6);
    std::vector<uint8_t> empty;
    GameEntry& a = addGame("header.smc", withHeader);
    GameEntry& b = addGame("odd.smc", odd);
    GameEntry& c = addGame("tiny.smc", tiny);
    GameEntry& d = addGame("empty.smc", empty);
    EXPECT_EQ(a.settings.romSize, 1048576u);
    EXPECT_EQ(b.settings.romSize, 1048580u);
    // The skip takes in all 510 bytes of the file, so this game has no data. It is still a game:
    // it is counted and gets its header, just as the empty file does.
    EXPECT_EQ(c.settings.romSize, 0u);
    EXPECT_EQ(d.settings.romSize, 0u);

    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.gamesWritten, 4u);
    std::vector<uint8_t> image = test::readFileBytes(output);
    std::vector<uint8_t> expected = builtinPrefix();
    appendLe32(expected, 4);
    appendGame(expected, a, withHeader);
    appendGame(expected, b, odd);
    appendGame(expected, c, tiny);
    appendGame(expected, d, empty);
    ASSERT_EQ(image.size(), expected.size());
    EXPECT_TRUE(image == expected);

    // The header-skipped game's data is the file from byte 512 on.
    EXPECT_TRUE(std::equal(withHeader.begin() + 512, withHeader.end(), image.begin() + 56 + 64));
    // The odd game: the whole file, then three zero fill bytes, then the tiny game's header.
    size_t oddData = 56 + 64 + 1048576 + 64;
    // The odd game's header lies 64 bytes before its data, and its length includes the fill.
    EXPECT_EQ(readLe32(image, oddData - 64 + 32), 1048580u);
    EXPECT_TRUE(std::equal(odd.begin(), odd.end(), image.begin() + static_cast<std::ptrdiff_t>(oddData)));
    EXPECT_EQ(image[oddData + 1048577], 0);
    EXPECT_EQ(image[oddData + 1048579], 0);
    size_t tinyHeader = oddData + 1048580;
    EXPECT_EQ(readLe32(image, tinyHeader + 32), 0u);
    EXPECT_EQ(readLe32(image, tinyHeader + 64 + 32), 0u); // the empty game's header follows directly
    // Two headers and nothing else: neither of the last two games adds data.
    EXPECT_EQ(image.size(), tinyHeader + 128);
}

TEST_F(ImageBuilderTest, OverrideFilesArePaddedAndLengthCounted) {
    std::vector<uint8_t> rom = test::patternBytes(64, 7);
    GameEntry& game = addGame("g.smc", rom);
    std::map<Piece, std::vector<uint8_t>> overrides;
    uint32_t seed = 10;
    for (Piece piece : kPieces) {
        // A new seed for each piece, as all five have the same length and only their contents can
        // show a mix-up.
        overrides[piece] = test::patternBytes(1001, seed++);
        test::writeFile(dir.file(overrideFileName(piece)), overrides[piece]);
    }
    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    std::vector<uint8_t> image = test::readFileBytes(output);

    std::vector<uint8_t> expected;
    for (Piece piece : kPieces) {
        // The length counts the fill, 1004 for a file of 1001 bytes, because a reader finds the
        // next piece by adding this number to its position. The emulator is filled too but has no
        // length.
        if (hasLengthField(piece)) appendLe32(expected, 1004);
        append(expected, overrides[piece]);
        expected.resize(expected.size() + 3, 0);
    }
    appendLe32(expected, 1);
    appendGame(expected, game, rom);
    EXPECT_TRUE(image == expected);
    EXPECT_EQ(readLe32(image, 1004), 1004u); // background.bin's length field right behind the emulator
    // Five filled pieces, four length fields, the count, one header and the 64-byte ROM: 5168
    // bytes.
    EXPECT_EQ(image.size(), 5 * 1004u + 4 * 4 + 4 + 64 + 64);
}

TEST_F(ImageBuilderTest, OneOverrideMovesTheRest) {
    std::vector<uint8_t> rom = test::patternBytes(16, 8);
    GameEntry& game = addGame("g.smc", rom);
    std::vector<uint8_t> background = test::patternBytes(1001, 20);
    test::writeFile(dir.file("background.bin"), background);
    ASSERT_TRUE(writeImage(output, job, entries));
    std::vector<uint8_t> image = test::readFileBytes(output);

    std::vector<uint8_t> expected = emulator;
    appendLe32(expected, 1004);
    append(expected, background);
    expected.resize(expected.size() + 3, 0);
    for (const std::vector<uint8_t>* piece : {&backgroundPal, &fontBin, &fontPal}) {
        appendLe32(expected, static_cast<uint32_t>(piece->size()));
        append(expected, *piece);
    }
    appendLe32(expected, 1);
    appendGame(expected, game, rom);
    EXPECT_TRUE(image == expected);
    // Every later piece moves by the difference of the two lengths.
    EXPECT_EQ(readLe32(image, 8 + 4 + 1004), 4u);
}

// The size limit counts each piece as written: an override file larger than its built-in
// piece can take the image past it, and then nothing is written at all.
TEST_F(ImageBuilderTest, OverridePiecesCountTowardsTheSizeLimit) {
    addGame("g.smc", test::patternBytes(64, 7));
    // The other pieces (8 + 4 + 8 + 4) and the game (64 + 68): 156 bytes beside background.bin.
    for (bool refused : {true, false}) {
        SCOPED_TRACE(refused);
        // The first round brings the estimate to exactly kSizeLimit, which is already too much;
        // four bytes fewer pass. The limit is therefore the first refused value and not the last
        // allowed one.
        const uint64_t background = kSizeLimit - 156 - (refused ? 0 : 4);
        test::writeFile(dir.file("background.bin"), std::vector<uint8_t>{});
        std::filesystem::resize_file(dir.path() / "background.bin", background); // sparse
        ImageResult result = writeImage(output, job, entries);
        if (refused) {
            EXPECT_EQ(result.status, ImageStatus::TooLarge);
            EXPECT_EQ(result.estimate, kSizeLimit);
            EXPECT_EQ(result.bytesWritten, 0u);
            // This holds only because the refused round runs first; the accepted round leaves an
            // output behind.
            EXPECT_FALSE(std::filesystem::exists(output));
            EXPECT_TRUE(tempLeftovers().empty());
        } else {
            ASSERT_TRUE(result) << result.failure.path;
            EXPECT_EQ(std::filesystem::file_size(output),
                      8 + 4 + background + 4 + 4 + 4 + 8 + 4 + 4 + 4 + 64 + 64);
        }
    }
}

TEST_F(ImageBuilderTest, EmptyOverrideAndFolderOverride) {
    std::vector<uint8_t> rom = test::patternBytes(8, 9);
    GameEntry& game = addGame("g.smc", rom);
    // An empty override still counts as present and replaces the built-in piece with nothing. That
    // is how it differs from a folder of the same name, which leaves the built-in piece in use.
    test::writeFile(dir.file("faldrane_debug.bin"), std::vector<uint8_t>{});
    test::writeFile(dir.file("font.pal"), std::vector<uint8_t>{});
    std::filesystem::create_directory(dir.path() / "background.bin"); // a folder counts as absent
    ASSERT_TRUE(writeImage(output, job, entries));

    std::vector<uint8_t> expected; // no emulator bytes at all
    for (const std::vector<uint8_t>* piece : {&backgroundBin, &backgroundPal, &fontBin}) {
        appendLe32(expected, static_cast<uint32_t>(piece->size()));
        append(expected, *piece);
    }
    appendLe32(expected, 0); // font.pal: a length of 0 and no bytes
    appendLe32(expected, 1);
    appendGame(expected, game, rom);
    EXPECT_TRUE(test::readFileBytes(output) == expected);
}

TEST_F(ImageBuilderTest, EmptyBuiltinWithoutOverrideIsListedAndWritesNothing) {
    std::vector<uint8_t> rom = test::patternBytes(8, 9);
    GameEntry& game = addGame("g.smc", rom);
    // The built-in piece is now empty and no file replaces it. Such a piece is left out together
    // with its length field, whereas an empty override file writes a length of 0.
    job.pieces.backgroundPal = {};
    job.pieces.emulator = {};
    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    // Listed in the order of the pieces in the image, not in the order in which they were emptied
    // above.
    EXPECT_EQ(result.missing, std::vector<Piece>({Piece::Emulator, Piece::BackgroundPal}));

    std::vector<uint8_t> expected;
    for (const std::vector<uint8_t>* piece : {&backgroundBin, &fontBin, &fontPal}) {
        appendLe32(expected, static_cast<uint32_t>(piece->size()));
        append(expected, *piece);
    }
    appendLe32(expected, 1);
    appendGame(expected, game, rom);
    EXPECT_TRUE(test::readFileBytes(output) == expected);

    // With an override nothing is missing.
    test::writeFile(dir.file("background.pal"), std::string_view("PAL!"));
    test::writeFile(dir.file("faldrane_debug.bin"), std::string_view("EMU!"));
    // The same job runs again over its own earlier output. The override files are looked up anew
    // on each run, so the two just written are found and the list of missing pieces is empty.
    result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result.missing.empty());
}

TEST_F(ImageBuilderTest, HeaderFieldsAndScaleInTheImage) {
    GameEntry& game = addGame("lower_title.smc", test::patternBytes(32, 11));
    game.settings.setTitle("Space Race Two");
    // 33 * 256 / 100 is 84.48, written as 84.
    game.settings.scrollScale = 33;
    game.settings.scrollOffset = -8;
    game.settings.flags = 0x000000A5; // bits 5 to 15 reach the image unchanged
    ASSERT_TRUE(writeImage(output, job, entries));
    std::vector<uint8_t> image = test::readFileBytes(output);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[56])), "SPACE RACE TWO");
    EXPECT_EQ(readLe32(image, 56 + 40), 0xA5u);
    EXPECT_EQ(readLe32(image, 56 + 56), 84u);
    EXPECT_EQ(readLe32(image, 56 + 60), 0xFFFFFFF8u);
    // The entry keeps its own title and percent value.
    EXPECT_EQ(game.settings.titleText(), "Space Race Two");
    // Upper case and the converted scale exist only in the image. If they were written back to the
    // entry, a second run would convert the scale again, from 84 to 215.
    EXPECT_EQ(game.settings.scrollScale, 33);
}

TEST_F(ImageBuilderTest, DeletedFileIsLeftOutAndCounted) {
    std::vector<uint8_t> a = test::patternBytes(8, 1), c = test::patternBytes(12, 3);
    GameEntry& first = addGame("a.smc", a);
    addGame("b.smc", test::patternBytes(8, 2));
    GameEntry& third = addGame("c.smc", c);
    // The entry was made while the file existed and stays in the list, so the build itself has to
    // notice the loss.
    std::filesystem::remove(dir.path() / "b.smc");
    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    // The count in the image has to match this number. It stands ahead of the games, and a reader
    // that trusted a count of 3 would run past the last one.
    EXPECT_EQ(result.gamesWritten, 2u);

    std::vector<uint8_t> expected = builtinPrefix();
    appendLe32(expected, 2);
    appendGame(expected, first, a);
    appendGame(expected, third, c);
    EXPECT_TRUE(test::readFileBytes(output) == expected);
}

TEST_F(ImageBuilderTest, FolderInPlaceOfARomIsLeftOut) {
    std::vector<uint8_t> a = test::patternBytes(8, 1);
    GameEntry& first = addGame("a.smc", a);
    addGame("b.smc", test::patternBytes(8, 2));
    std::filesystem::remove(dir.path() / "b.smc");
    // A folder has the name but cannot be read as a ROM, so the game is left out just as if its
    // file were gone.
    std::filesystem::create_directory(dir.path() / "b.smc");
    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    std::vector<uint8_t> expected = builtinPrefix();
    appendLe32(expected, 1);
    appendGame(expected, first, a);
    EXPECT_TRUE(test::readFileBytes(output) == expected);
}

TEST_F(ImageBuilderTest, SameFileTwice) {
    std::vector<uint8_t> rom = test::patternBytes(20, 12);
    GameEntry& game = addGame("twice.smc", rom);
    // The list now holds the same pointer twice. Entries are not merged: each place in the list
    // gets its own header and a full copy of the data.
    entries.push_back(&game);
    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.gamesWritten, 2u);
    std::vector<uint8_t> expected = builtinPrefix();
    appendLe32(expected, 2);
    appendGame(expected, game, rom);
    appendGame(expected, game, rom);
    EXPECT_TRUE(test::readFileBytes(output) == expected);
}

// A patch text written in lower case applies as in upper case, and the run leaves the text, which
// the entry shares with the database, as it was.
TEST_F(ImageBuilderTest, LowerCasePatchIsAppliedAndTheSharedTextStaysAsItWas) {
    std::vector<uint8_t> rom = test::patternBytes(0x8000, 13);
    GameEntry& game = addGame("patched.smc", rom);
    PatchText shared = std::make_shared<std::string>("|1a2b=00ff,7ffe=a1b2c3\n");
    // Two patches: two bytes from 0x1A2B on, and three from 0x7FFE on. The data ends at 0x7FFF, so
    // only the first two of those three have a place.
    game.settings.patchText = shared;
    GameSettings databaseCopy = game.settings; // the database's block shares the text
    GameEntry& unpatched = addGame("other.smc", test::patternBytes(8, 14));
    PatchText untouched = std::make_shared<std::string>("|0=ab\n");
    // A copy that is never added to the list, so its patch text takes no part in the build.
    GameEntry notInList = unpatched;
    notInList.settings.patchText = untouched;

    ASSERT_TRUE(writeImage(output, job, entries));
    EXPECT_EQ(*databaseCopy.patchText, "|1a2b=00ff,7ffe=a1b2c3\n");
    // The entry and the database's copy point to one string, so upper-casing it in place during
    // the build would change both.
    EXPECT_EQ(*game.settings.patchText, "|1a2b=00ff,7ffe=a1b2c3\n");
    EXPECT_EQ(*untouched, "|0=ab\n"); // a text the build did not apply keeps its case
    std::vector<uint8_t> image = test::readFileBytes(output);
    const size_t data = 56 + 64;
    std::vector<uint8_t> patched = rom;
    patched[0x1A2B] = 0x00;
    patched[0x1A2C] = 0xFF;
    patched[0x7FFE] = 0xA1;
    patched[0x7FFF] = 0xB2; // 0xC3 lies past the data
    EXPECT_TRUE(std::equal(patched.begin(), patched.end(), image.begin() + data));
    EXPECT_EQ(readLe32(image, data + 0x8000 + 32), 8u); // the next header is intact
    // The header's CRC stays the CRC of the unpatched file.
    EXPECT_EQ(readLe32(image, 56 + 36), crc32(rom));
}

TEST_F(ImageBuilderTest, PatchReachesTheFillBytes) {
    // Five bytes are filled to eight. Offset 7 is a fill byte and can be patched; offset 8 is the
    // first one past the data, so its patch is dropped and the image does not grow.
    std::vector<uint8_t> rom = test::patternBytes(5, 15); // romSize 8
    GameEntry& game = addGame("p.smc", rom);
    game.settings.patchText = std::make_shared<std::string>("|7=EE,8=FF\n");
    ASSERT_TRUE(writeImage(output, job, entries));
    std::vector<uint8_t> image = test::readFileBytes(output);
    ASSERT_EQ(image.size(), 56u + 64 + 8);
    EXPECT_EQ(image[120 + 5], 0);
    EXPECT_EQ(image[120 + 7], 0xEE);
}

TEST_F(ImageBuilderTest, RomThatChangedLengthGetsItsPresentLength) {
    std::vector<uint8_t> grows = test::patternBytes(100, 16), shrinks = test::patternBytes(400, 17);
    GameEntry& a = addGame("grows.smc", grows);
    GameEntry& b = addGame("shrinks.smc", shrinks);
    // These are the lengths at the time the entries were made. Both files are rewritten below, one
    // longer and one shorter, and neither old length may reach the image.
    ASSERT_EQ(a.settings.romSize, 100u);
    ASSERT_EQ(b.settings.romSize, 400u);
    grows = test::patternBytes(203, 18);
    shrinks = test::patternBytes(41, 19);
    test::writeFile(dir.file("grows.smc"), grows);
    test::writeFile(dir.file("shrinks.smc"), shrinks);

    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    std::vector<uint8_t> image = test::readFileBytes(output);
    // 203 bytes are filled to 204 and 41 to 44. The first length also decides where the second
    // header starts, at 56 + 64 + 204 = 324; a stale 100 would send a reader into the middle of
    // the data.
    EXPECT_EQ(readLe32(image, 56 + 32), 204u);
    size_t second = 56 + 64 + 204;
    EXPECT_EQ(readLe32(image, second + 32), 44u);
    EXPECT_EQ(image.size(), second + 64 + 44);
    std::vector<uint8_t> expected = builtinPrefix();
    appendLe32(expected, 2);
    appendGame(expected, a, grows);
    appendGame(expected, b, shrinks);
    EXPECT_TRUE(image == expected);
    EXPECT_EQ(result.bytesWritten, image.size());
}

TEST_F(ImageBuilderTest, NoGameReadableWritesNoImage) {
    addGame("a.smc", test::patternBytes(8, 1));
    addGame("b.smc", test::patternBytes(8, 2));
    std::filesystem::remove(dir.path() / "a.smc");
    std::filesystem::remove(dir.path() / "b.smc");
    // An image from an earlier run has to survive a run that finds nothing to write.
    test::writeFile(output, std::string_view("earlier image"));
    ImageResult result = writeImage(output, job, entries);
    EXPECT_FALSE(result);
    EXPECT_EQ(result.status, ImageStatus::NoGameReadable);
    EXPECT_EQ(result.gamesWritten, 0u);
    EXPECT_EQ(test::readFileBytes(output),
              std::vector<uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'i', 'm', 'a', 'g', 'e'}));
    EXPECT_TRUE(tempLeftovers().empty());

    std::filesystem::remove(output);
    // Without an earlier image none may appear, not even an empty one. An empty list ends with the
    // same status as a list whose files are all gone.
    EXPECT_EQ(writeImage(output, job, entries).status, ImageStatus::NoGameReadable);
    EXPECT_FALSE(std::filesystem::exists(output));
    entries.clear();
    EXPECT_EQ(writeImage(output, job, entries).status, ImageStatus::NoGameReadable);
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(ImageBuilderTest, OutputInAMissingFolderCannotOpen) {
    addGame("a.smc", test::patternBytes(8, 1));
    const std::string missing = dir.file("missing") + kPathSeparator + "out.gba";
    ImageResult result = writeImage(missing, job, entries);
    EXPECT_EQ(result.status, ImageStatus::CannotOpenOutput);
    // The path reported is the one the caller gave and not that of the temporary file, which the
    // user would not recognise.
    EXPECT_EQ(result.failure.path, missing);
}

TEST_F(ImageBuilderTest, OutputThatCannotBeReplacedFails) {
    addGame("a.smc", test::patternBytes(8, 1));
    // The folder stands where the image should go. It must still be there afterwards, and the
    // status is the same as for an output that cannot be created.
    std::filesystem::create_directory(dir.path() / "Faldrane.GBA");
    ImageResult result = writeImage(output, job, entries);
    EXPECT_EQ(result.status, ImageStatus::CannotOpenOutput);
    EXPECT_EQ(result.failure.path, output);
    EXPECT_TRUE(std::filesystem::is_directory(output));
    EXPECT_TRUE(tempLeftovers().empty());
}

#ifndef _WIN32
TEST_F(ImageBuilderTest, WriteFailureKeepsTheEarlierImage) {
    addGame("a.smc", test::patternBytes(300000, 1));
    test::writeFile(output, std::string_view("earlier image"));
    // Declared outside the block so that the result outlives the limit; the checks below then work
    // with files under normal conditions.
    ImageResult result;
    {
        // The ROM's 300000 bytes cannot fit, so the failure comes in the middle of the image,
        // after the output was opened.
        test::FileSizeLimit limit(65536); // as though the disk filled up
        ASSERT_TRUE(limit.ok());
        result = writeImage(output, job, entries);
    }
    EXPECT_EQ(result.status, ImageStatus::WriteFailed);
    EXPECT_EQ(result.failure.path, output);
    // 13 is the length of "earlier image".
    EXPECT_EQ(test::readFileBytes(output).size(), 13u);
    EXPECT_TRUE(tempLeftovers().empty());
}

TEST_F(ImageBuilderTest, BufferThatCannotGrowIsOutOfMemoryAndKeepsTheEarlierImage) {
    addGame("small.smc", test::patternBytes(64, 1));
    // A patched game's data must be held in memory; unpatched ones may be copied without.
    addGame("big.smc", test::patternBytes(24 << 20, 2)).settings.patchText =
        std::make_shared<std::string>("|0=AA\n");
    test::writeFile(output, std::string_view("earlier image"));
    ImageResult result;
    {
        // The patched ROM has 24 MiB and only 8 MiB may be added. The files are written before the
        // limit starts, since the test's own buffers would not fit under it either.
        test::MemoryLimit limit(8 << 20); // less than the big ROM's body
        if (!limit.ok()) GTEST_SKIP() << "no address space limit here";
        result = writeImage(output, job, entries);
    }
    EXPECT_EQ(result.status, ImageStatus::OutOfMemory);
    // The failure names the ROM that did not fit and not the output, so the user learns which game
    // to leave out. The small game ahead of it is no obstacle.
    EXPECT_EQ(result.failure.path, dir.file("big.smc"));
    EXPECT_EQ(test::readFileBytes(output).size(), 13u);
    EXPECT_TRUE(tempLeftovers().empty());
}
#endif

TEST_F(ImageBuilderTest, ProgressRunsUpToTheImageSize) {
    addGame("a.smc", test::patternBytes(3 << 20, 1));
    addGame("b.smc", test::patternBytes(100, 2));
    std::vector<std::pair<uint64_t, uint64_t>> reports;
    // Each report is kept as a pair, so that order and bounds can be checked after the run.
    job.progress = [&](uint64_t done, uint64_t total) { reports.emplace_back(done, total); };
    ImageResult result = writeImage(output, job, entries);
    ASSERT_TRUE(result);
    ASSERT_GE(reports.size(), 4u); // the big body goes out in several steps
    // The size of the finished file is the measure for the last report: both numbers must equal
    // it, so a progress bar ends full. Before that, the amount done may stand still but not fall,
    // and may not exceed the total given with it.
    uint64_t size = std::filesystem::file_size(output);
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].first, reports[i - 1].first);
    for (auto [done, total] : reports)
        EXPECT_LE(done, total);
    EXPECT_EQ(reports.back().first, size);
    EXPECT_EQ(reports.back().second, size);
}

} // namespace
} // namespace faldrane
