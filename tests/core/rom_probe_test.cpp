/*
 * Checks how a ROM file becomes a game entry, from its raw bytes to the finished settings. Some
 * tests work on memory alone: CRC-32, padding to four bytes, judging header blocks and making
 * titles. Others write files into a TempFolder and pass them through fileCrc32, probeRomHeader or
 * makeGameEntry, with MemoryDatabase as the settings store. Two builders supply the input: block
 * sets the four header bytes that the tests vary, and romWithBlock places such a block in an
 * otherwise zero image. Expected file CRCs come from referenceCrc, so the code under test is not
 * compared with itself.
 */
#include "core/file_info.h"
#include "core/path_text.h"
#include "core/rom_probe.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace faldrane {
namespace {

using test::referenceCrc; // the one-byte-at-a-time definition, to check the sliced version against
using test::TempFolder;

// Views the characters in place without a copy, so the string must outlive the span. A literal
// passed here ends at its first zero byte; data with zeros needs a std::string or a vector.
std::span<const uint8_t> bytesOf(std::string_view s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// 0xCBF43926 is the usual check value of the common CRC-32 for the digits 1 to 9, so this pins the
// polynomial, bit order and final inversion. A mistake shared by crc32 and referenceCrc would pass
// the next test but not this one.
TEST(Crc32, KnownAnswers) {
    EXPECT_EQ(crc32(bytesOf("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(bytesOf("")), 0u);
    EXPECT_EQ(crc32(bytesOf("\n")), 0x32D70693u);
    EXPECT_EQ(crc32(bytesOf("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    std::vector<uint8_t> zeros(32, 0);
    EXPECT_EQ(crc32(zeros), 0x190A55ADu);
}

// A sliced CRC takes several bytes per step and finishes the rest singly, so lengths 0 to 300
// cover each possible remainder. The second loop checks that a CRC can be continued from an
// earlier result.
TEST(Crc32, SlicedMatchesBytewiseAtEveryLengthAndSplit) {
    std::vector<uint8_t> data = test::patternBytes(300, 7);
    for (size_t n = 0; n <= data.size(); ++n) {
        std::span<const uint8_t> part(data.data(), n);
        ASSERT_EQ(crc32(part), referenceCrc(part)) << n;
    }
    const uint32_t whole = crc32(data);
    // Steps of 7 give splits 0, 7, 14 up to 294, which leave each remainder modulo 8. At split 0
    // the first part is empty and its CRC is 0, so 0 must also work as the starting value of
    // crc32Update.
    for (size_t split = 0; split <= data.size(); split += 7) {
        std::span<const uint8_t> all(data);
        EXPECT_EQ(crc32Update(crc32(all.first(split)), all.subspan(split)), whole) << split;
    }
}

// The last value needs more than 32 bits: 0xFFFFFFFD rounds up to 0x100000000, which would wrap to
// 0 in a 32-bit result. FilesOfFourGibibytesAreRefused depends on seeing that size.
TEST(PaddedLength, RoundsUpToFour) {
    EXPECT_EQ(padTo4(0), 0u);
    EXPECT_EQ(padTo4(1), 4u);
    EXPECT_EQ(padTo4(4), 4u);
    EXPECT_EQ(padTo4(1048577), 1048580u);
    EXPECT_EQ(padTo4(0xFFFFFFFDull), 0x100000000ull);
}

// A settings store in memory, keyed by CRC. Find returns a pointer into the map, which stays valid
// while other games are added, but a Store with the same CRC overwrites what it points to.
class MemoryDatabase : public SettingsLookup {
  public:
    const GameSettings* Find(uint32_t crc) const override {
        auto it = blocks.find(crc);
        return it == blocks.end() ? nullptr : &it->second;
    }
    void Store(const GameSettings& settings) override {
        blocks[settings.crc] = settings;
        ++stores;
    }
    std::map<uint32_t, GameSettings> blocks;
    // Counts calls of Store, including those that replace a block; blocks.size() alone would not
    // show a needless second store of the same game.
    int stores = 0;
};

// Header skip, padding, romSize and CRC by file length.
TEST(MakeGameEntry, LengthsHeaderSkipAndCrc) {
    struct Case {
        size_t length;
        uint32_t headerSkip;
        uint32_t romSize;
    };
    // The skip is decided on the padded length modulo 32,768. 509 pads to 512 and is taken as a
    // copier header with nothing behind it, while 508 stays 508 and is taken as ROM. 32768 + 1000
    // leaves 1000, so 512 bytes are skipped and 32768 + 488 remain; 1048577 pads to 1048580,
    // leaves only 4 and skips nothing.
    const Case cases[] = {
        {1048576, 0, 1048576},
        {1049088, 512, 1048576},
        {1048577, 0, 1048580},
        {509, 512, 0},
        {510, 512, 0},
        {511, 512, 0},
        {512, 512, 0},
        {0, 0, 0},
        {1, 0, 4},
        {508, 0, 508},
        {32768 + 509, 512, 32768},
        {65533, 0, 65536}, // 32,765 modulo 32,768 pads to a multiple of it
        {65535, 0, 65536},
        {32768 + 1000, 512, 32768 + 488},
    };
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> bytes = test::patternBytes(c.length, static_cast<uint32_t>(c.length));
        std::string name = "rom" + std::to_string(c.length) + ".smc";
        test::writeFile(dir.file(name), bytes);
        // A fresh store for each length, so that no entry can come from settings stored by an
        // earlier case.
        MemoryDatabase db;
        std::optional<GameEntry> entry = makeGameEntry(folder, name, db);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->headerSkip, c.headerSkip);
        EXPECT_EQ(entry->settings.romSize, c.romSize);
        // The CRC covers the bytes really in the file, without the fill bytes that romSize counts.
        // The length test is needed because subspan must not start past the end: a file of 509
        // bytes has a skip of 512.
        uint32_t crc = c.length > c.headerSkip
                           ? referenceCrc(std::span<const uint8_t>(bytes).subspan(c.headerSkip))
                           : 0u;
        EXPECT_EQ(entry->settings.crc, crc);
        // Compares the shared pointers, not the text: the entry has to share the caller's folder
        // string.
        EXPECT_EQ(entry->folder, folder);
        EXPECT_EQ(entry->fileName, name);

        const InputFile file(dir.file(name));
        ASSERT_TRUE(file);
        EXPECT_EQ(paddedFileLength(file), padTo4(c.length));
        EXPECT_EQ(fileCrc32(file, c.headerSkip), crc);
        EXPECT_EQ(fileCrc32(file, 0), referenceCrc(bytes));
        // A start at the end of the file or beyond it leaves nothing to read and gives the CRC of
        // no bytes, 0, and not an error.
        EXPECT_EQ(fileCrc32(file, c.length), 0u);
        EXPECT_EQ(fileCrc32(file, c.length + 100), 0u);
    }
}

// Builds a header block with only the bytes that the probe tests vary; the rest stay zero. Byte 5
// is the map mode, 8 the SRAM size, 9 the country and 45 the high byte of the reset vector. For a
// block at 0xFFD0 these lie at 0xFFD5, 0xFFD8, 0xFFD9 and 0xFFFD.
std::array<uint8_t, kHeaderBlockSize> block(uint8_t mapMode, uint8_t sram, uint8_t country,
                                            uint8_t resetHigh) {
    std::array<uint8_t, kHeaderBlockSize> b{};
    b[5] = mapMode;
    b[8] = sram;
    b[9] = country;
    b[45] = resetHigh;
    return b;
}

TEST(ProbeHeaderBlocks, Cases) {
    // Its reset byte is 0, below the 0x80 that a passing block needs, so this block fails in
    // whichever place it is given.
    const auto none = block(0, 0, 0, 0);
    struct Case {
        const char* name;
        std::array<uint8_t, kHeaderBlockSize> lo, hi;
        uint32_t flags;
    };
    // A block passes with the right layout for its place, an SRAM size of at most 7 and a reset
    // byte of 0x80 or more. If LoROM passes, it alone decides, even when HiROM passes too. If
    // neither passes, the LoROM bytes still give PAL and SRAM, but an SRAM size of 8 is not
    // counted. The country rows test the edges of the PAL ranges: 2 and 12 are in, 13 is out, 14
    // and 20 are in, 21 is out.
    const Case cases[] = {
        {"both pass: LoROM decides", block(0x20, 3, 2, 0x80), block(0x21, 0, 0, 0x80), FLAG_PAL | FLAG_SRAM},
        {"both pass, HiROM has PAL", block(0x20, 0, 0, 0x80), block(0x21, 3, 2, 0x80), 0},
        {"only HiROM", none, block(0x21, 3, 2, 0x80), 7},
        {"HiROM fast", none, block(0x31, 0, 0, 0xFF), FLAG_MODE21},
        {"HiROM bits 1 and 2 ignored", none, block(0x27, 0, 0, 0x80), FLAG_MODE21},
        {"HiROM bit 3 counts", none, block(0x29, 0, 0, 0x80), 0},
        {"LoROM fast", block(0x30, 0, 0, 0x80), none, 0},
        {"LoROM fast with SRAM", block(0x30, 1, 0, 0x80), none, FLAG_SRAM},
        {"LoROM layout in HiROM place", none, block(0x20, 3, 2, 0x80), 0},
        {"HiROM SRAM 8 fails", none, block(0x21, 8, 2, 0x80), 0},
        {"HiROM SRAM 7 passes", none, block(0x21, 7, 0, 0x80), FLAG_MODE21 | FLAG_SRAM},
        {"LoROM SRAM 8 fails, HiROM wins", block(0x20, 8, 0, 0x80), block(0x21, 0, 0, 0x80), FLAG_MODE21},
        {"reset below 0x80 fails", none, block(0x21, 3, 2, 0x7F), 0},
        {"neither, LoROM country 2", block(0, 0, 2, 0), none, FLAG_PAL},
        {"neither, LoROM SRAM 8 and country 13", block(0, 8, 13, 0), none, 0},
        {"neither, LoROM SRAM 5", block(0xFF, 5, 0, 0x7F), none, FLAG_SRAM},
        {"country 1", block(0x20, 0, 1, 0x80), none, 0},
        {"country 12", block(0x20, 0, 12, 0x80), none, FLAG_PAL},
        {"country 13", block(0x20, 0, 13, 0x80), none, 0},
        {"country 14", block(0x20, 0, 14, 0x80), none, FLAG_PAL},
        {"country 20", block(0x20, 0, 20, 0x80), none, FLAG_PAL},
        {"country 21", block(0x20, 0, 21, 0x80), none, 0},
        {"country 255", block(0x20, 0, 255, 0x80), none, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probeHeaderBlocks(c.lo, c.hi), c.flags) << c.name;
}

TEST(ProbeHeaderBlocks, MissingBytesCountAsZero) {
    auto hi = block(0x21, 3, 2, 0x80);
    // Cut before the reset vector: the block fails, so the (empty) LoROM block decides.
    EXPECT_EQ(probeHeaderBlocks({}, std::span<const uint8_t>(hi).first(20)), 0u);
    // The same block uncut gives Mode 21, PAL and SRAM together, which shows that the missing
    // reset byte alone made the call above fail.
    EXPECT_EQ(probeHeaderBlocks({}, hi), 7u);
    // Nine bytes hold indexes 0 to 8: the SRAM size at 8 is still read, while the country at 9 is
    // cut off and counts as zero, so PAL is missing from the result.
    auto lo = block(0, 3, 2, 0);
    EXPECT_EQ(probeHeaderBlocks(std::span<const uint8_t>(lo).first(9), {}), FLAG_SRAM);
}

// An ExHiROM game's header lies at 0x40FFC0, in the upper 4 MiB of a larger ROM: it gives Mode 21
// and its own PAL and SRAM bytes, unless a LoROM header passes.
TEST(ProbeHeaderBlocks, ExHiRomHeaderGivesMode21) {
    const auto none = block(0, 0, 0, 0);
    struct Case {
        const char* name;
        std::array<uint8_t, kHeaderBlockSize> lo, hi, ex;
        uint32_t flags;
    };
    // Flags come from one block and are not mixed. With both HiROM and ExHiROM passing, the PAL
    // and SRAM of the HiROM block are dropped. In the LoROM layout row the third block fails on
    // 0x20, so the LoROM place gives PAL by its country 2 and the SRAM size 3 of the failed block
    // has no effect.
    const Case cases[] = {
        {"only ExHiROM", none, none, block(0x25, 3, 1, 0x80), FLAG_MODE21 | FLAG_SRAM},
        {"fast ExHiROM, PAL", none, none, block(0x35, 0, 2, 0x80), FLAG_MODE21 | FLAG_PAL},
        {"ExHiROM over HiROM", none, block(0x21, 3, 2, 0x80), block(0x25, 0, 0, 0x80), FLAG_MODE21},
        {"LoROM still decides", block(0x20, 0, 0, 0x80), none, block(0x25, 3, 2, 0x80), 0},
        {"LoROM layout at the ExHiROM place", block(0, 0, 2, 0), none, block(0x20, 3, 0, 0x80), FLAG_PAL},
        {"ExHiROM reset below 0x80", none, none, block(0x25, 3, 0, 0x7F), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probeHeaderBlocks(c.lo, c.hi, c.ex), c.flags) << c.name;
}

// A ROM image with a header block placed at offset (behind headerSkip bytes).
std::vector<uint8_t> romWithBlock(size_t length, uint32_t headerSkip, uint64_t offset,
                                  const std::array<uint8_t, kHeaderBlockSize>& b) {
    // Zero fill keeps the other header places from passing, since their reset bytes are 0.
    std::vector<uint8_t> rom(length, 0);
    // Bytes that would fall past the end are dropped, which is how a case gets a header cut by the
    // end of the file.
    for (size_t i = 0; i < b.size(); ++i)
        if (headerSkip + offset + i < rom.size()) rom[headerSkip + offset + i] = b[i];
    return rom;
}

TEST(ProbeRomHeader, ReadsBothCandidatesBehindTheCopierHeader) {
    TempFolder dir;
    struct Case {
        const char* name;
        size_t length;
        uint32_t skip;
        uint64_t offset;
        std::array<uint8_t, kHeaderBlockSize> b;
        uint32_t flags;
    };
    // The skip is handed to probeRomHeader, which adds it to each header place. In the cut case
    // the file ends 20 bytes into the block, so the reset byte at 45 is missing, HiROM fails and
    // the zero bytes at the LoROM place give no flags.
    const Case cases[] = {
        {"HiROM", 0x10000, 0, kHiRomHeaderOffset, block(0x21, 3, 2, 0x80), 7},
        {"HiROM behind a copier header", 0x10000 + 512, 512, kHiRomHeaderOffset, block(0x21, 3, 2, 0x80), 7},
        {"LoROM", 0x8000, 0, kLoRomHeaderOffset, block(0x20, 1, 16, 0x80), FLAG_PAL | FLAG_SRAM},
        {"LoROM behind a copier header", 0x8000 + 512, 512, kLoRomHeaderOffset, block(0x20, 1, 16, 0x80),
         FLAG_PAL | FLAG_SRAM},
        {"HiROM cut by the end of the file", 0xFFD0 + 20, 0, kHiRomHeaderOffset, block(0x21, 3, 2, 0x80), 0},
        {"ExHiROM, 6 MiB", 0x600000, 0, kExHiRomHeaderOffset, block(0x25, 5, 1, 0x80),
         FLAG_MODE21 | FLAG_SRAM},
        {"ExHiROM behind a copier header", 0x600000 + 512, 512, kExHiRomHeaderOffset, block(0x25, 0, 2, 0x80),
         FLAG_MODE21 | FLAG_PAL},
        {"empty", 0, 0, 0, block(0, 0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeFile(dir.file("rom"), romWithBlock(c.length, c.skip, c.offset, c.b));
        const InputFile file(dir.file("rom"));
        ASSERT_TRUE(file);
        EXPECT_EQ(probeRomHeader(file, c.skip), c.flags);
    }
}

TEST(ReadableHeaderTitle, PrintableAsciiWithLetters) {
    struct Case {
        std::string bytes;
        std::string title;
    };
    // One byte outside printable ASCII rejects the whole title and not just that byte. The row of
    // zeros is built by count, because a literal would end at its first zero. In the last row the
    // 21st letter is U, and what follows is ignored.
    const Case cases[] = {
        {"SUPER GAME DELUXE    ", "SUPER GAME DELUXE"},
        {"  Pocket Kart 2      ", "Pocket Kart 2"},
        {"F-ZERO               ", "F-ZERO"},
        {"A1                   ", ""}, // one letter is no title
        {"                     ", ""},
        {"GAME\x01             ", ""},     // a control byte
        {"\xBC\xDE\xC3\xDE   GAME  ", ""}, // the console's own characters
        {std::string(21, '\0'), ""},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTU"}, // 21 bytes at most
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(readableHeaderTitle(bytesOf(c.bytes)), c.title);
    }
}

// The title of the header that the probe chose, behind any copier header; none where no
// header passes.
TEST(MakeGameEntry, TakesTheHeadersReadableTitle) {
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    struct Case {
        const char* name;
        uint32_t skip;
        uint64_t offset;
        std::array<uint8_t, kHeaderBlockSize> b;
        const char* title;
    };
    // In the last row the title is in the file as in the others, but the reset byte 0x00 makes the
    // header fail, so its text must not be used.
    const Case cases[] = {
        {"LoROM", 0, kLoRomHeaderOffset, block(0x20, 0, 1, 0x80), "SKY TALE"},
        {"HiROM behind a copier header", 512, kHiRomHeaderOffset, block(0x21, 0, 1, 0x80), "SKY TALE"},
        {"ExHiROM", 0, kExHiRomHeaderOffset, block(0x21, 0, 1, 0x80), "SKY TALE"},
        {"no header passes", 0, kLoRomHeaderOffset, block(0x20, 0, 1, 0x00), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ExHiROM place lies above 4 MiB and needs the larger image. Both sizes are multiples
        // of 32,768, so adding 512 bytes is what lets makeGameEntry find the copier header by
        // itself.
        const size_t size = c.offset == kExHiRomHeaderOffset ? 0x600000 : 0x10000;
        std::vector<uint8_t> rom = romWithBlock(size + c.skip, c.skip, c.offset, c.b);
        // The title starts 16 bytes before the block. Its 21 characters end at block byte 4, just
        // before the map mode at byte 5; a longer text would overwrite the header.
        const std::string title = "SKY TALE             ";
        std::copy(title.begin(), title.end(),
                  rom.begin() + static_cast<std::ptrdiff_t>(c.skip + c.offset - 16));
        test::writeFile(dir.file("game.smc"), rom);
        MemoryDatabase db;
        std::optional<GameEntry> entry = makeGameEntry(folder, "game.smc", db);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->headerTitle, c.title);
        EXPECT_EQ(entry->settings.titleText(), "game"); // offered, never taken on its own
    }
}

// A 6 MiB ExHiROM game whose LoROM place holds game bytes that look like a PAL country code:
// the ExHiROM header decides, so the game is Mode 21 and not PAL.
TEST(ProbeRomHeader, SixMiBExHiRomGameIsMode21NotPal) {
    TempFolder dir;
    std::vector<uint8_t> rom = romWithBlock(0x600000, 0, kExHiRomHeaderOffset, block(0x25, 3, 1, 0x80));
    rom[kLoRomHeaderOffset + 9] = 2; // PAL, were it a header
    // The HiROM place gets a country byte as well. Its reset byte stays 0, so it does not pass,
    // and neither may this byte reach the result.
    rom[kHiRomHeaderOffset + 9] = 8;
    test::writeFile(dir.file("big.sfc"), rom);
    const InputFile big(dir.file("big.sfc"));
    ASSERT_TRUE(big);
    EXPECT_EQ(probeRomHeader(big, 0), FLAG_MODE21 | FLAG_SRAM);
    // The same bytes cut to 4 MiB have no ExHiROM header: the LoROM place decides, PAL.
    rom.resize(0x400000);
    // Cut at 0x400000 the file ends before the ExHiROM place. No header passes then, and the
    // fallback reads the country 2 set above from the LoROM place.
    test::writeFile(dir.file("cut.sfc"), rom);
    const InputFile cut(dir.file("cut.sfc"));
    ASSERT_TRUE(cut);
    EXPECT_EQ(probeRomHeader(cut, 0), FLAG_PAL);
}

TEST(TitleFromFileName, Table) {
    const std::string forty =
        "Some_Long_Game_Name_That_Is_Too_Long.smc"; // its only '.' is the 37th character
    ASSERT_EQ(forty.size(), 40u);
    struct Case {
        std::string name, title;
    };
    // A title holds at most 31 bytes. Underscores become spaces, but a first one stays and one
    // break at the end is dropped: "Game__" gives "Game " and "__" gives "_". Spaces, underscores,
    // dots and hyphens all count as breaks for the cut: "Super Mario World 2 - Yoshi's" has 29
    // bytes and "Island" no longer fits. The last row has 11 characters of 3 bytes, 33 in all; 10
    // of them make 30, and a 31st byte would split a character.
    const Case cases[] = {
        {"Space_Race_Two.smc", "Space Race Two"},
        {"_Test_.smc", "_Test"},
        {"Game__.smc", "Game "},
        {"Big.Quest.III.smc", "Big.Quest.III"},
        {forty, "Some Long Game Name That Is Too"},
        {".smc", ""},
        {"noextension", "noextension"},
        {"_", "_"},
        {"__", "_"},
        {"a b .smc", "a b"},
        {std::string(31, 'x') + ".smc", std::string(31, 'x')},
        {std::string(30, 'x') + ".smc", std::string(30, 'x')},
        {std::string(29, 'x') + ".y.smc", std::string(29, 'x') + ".y"}, // only the extension goes
        // Longer than a title: cut at the last whole word that fits, the breaks before it dropped.
        {"Super Mario World 2 - Yoshi's Island (U) [!].sfc", "Super Mario World 2 - Yoshi's"},
        {"Legend_of_the_Mystical_Ninja_Deluxe.smc", "Legend of the Mystical Ninja"},
        {"Dr. Mario and Friends Deluxe Edition Extra.sfc", "Dr. Mario and Friends Deluxe"},
        {"Big.Quest.III.Episode.Two.Of.Many.smc", "Big.Quest.III.Episode.Two.Of"},
        {"Street-Fighter-II-Turbo-Hyper-Fighting.sfc", "Street-Fighter-II-Turbo-Hyper"},
        {"A Game Whose Name Runs Long -- And Longer.smc", "A Game Whose Name Runs Long"},
        {"Some Long Game Name That Is Too Long", "Some Long Game Name That Is Too"}, // no extension
        // One word longer than a title: as many whole characters as fit.
        {"Supercalifragilisticexpialidociousgame.smc", "Supercalifragilisticexpialidoci"},
        {"\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\x83\xE3\x83\x88\xE3\x83\xA2\xE3\x83\xB3\xE3\x82\xB9"
         "\xE3\x82\xBF\xE3\x83\xBC\xE9\x87\x91\xE9\x8A\x80.sfc", // 11 characters of 3 bytes
         "\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\x83\xE3\x83\x88\xE3\x83\xA2\xE3\x83\xB3\xE3\x82\xB9"
         "\xE3\x82\xBF\xE3\x83\xBC\xE9\x87\x91"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titleFromFileName(c.name), c.title) << c.name;
}

// Covers the path where Find returns null: title from the file name, flags from the probe, and one
// Store before makeGameEntry returns.
TEST(MakeGameEntry, UnknownGameGetsDefaultsStoredAtOnce) {
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    test::writeFile(dir.file("Hi_Game.smc"),
                    romWithBlock(0x10000, 0, kHiRomHeaderOffset, block(0x21, 3, 2, 0x80)));
    MemoryDatabase db;
    std::optional<GameEntry> entry = makeGameEntry(folder, "Hi_Game.smc", db);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->settings.titleText(), "Hi Game");
    EXPECT_EQ(entry->settings.flags, 7u);
    EXPECT_EQ(entry->settings.extraSettings, 0u);
    EXPECT_EQ(entry->settings.scrollScale, 0);
    EXPECT_FALSE(entry->settings.patchText);
    EXPECT_EQ(entry->settings.romSize, 0x10000u);
    ASSERT_EQ(db.blocks.size(), 1u);
    EXPECT_EQ(db.stores, 1);
    const GameSettings& stored = db.blocks.begin()->second;
    EXPECT_EQ(stored.crc, entry->settings.crc);
    EXPECT_EQ(stored.titleText(), "Hi Game");

    // Added again under another name: the stored settings come back, nothing new is stored.
    std::filesystem::copy_file(dir.file("Hi_Game.smc"), dir.file("other.smc"));
    // Settings are found by the CRC of the contents, so the title does not become "other".
    std::optional<GameEntry> again = makeGameEntry(folder, "other.smc", db);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->settings.titleText(), "Hi Game");
    EXPECT_EQ(db.stores, 1);
}

TEST(MakeGameEntry, KnownGameKeepsStoredSettingsButNotRomSize) {
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    std::vector<uint8_t> rom = romWithBlock(0x10000, 0, kHiRomHeaderOffset, block(0x21, 3, 2, 0x80));
    // A name longer than a title: the stored title stays as it is, cut inside a word or not.
    const std::string name = "Stored Title Of A Very Long Game Name.smc";
    test::writeFile(dir.file(name), rom);
    MemoryDatabase db;
    GameSettings known;
    // 0x10000 bytes are a multiple of 32,768, so nothing is skipped and the CRC of the whole file
    // is the key that makeGameEntry looks up.
    known.crc = referenceCrc(rom);
    // These 31 bytes fill a title. Made from the file name it would end at "Long", since "Game"
    // would need 32 bytes, so the check below can tell the two sources apart.
    known.setTitle("Stored Title Of A Very Long Gam");
    known.flags = 0x00120080; // bit 7 from the database is kept
    known.romSize = 12345;
    known.scrollScale = -20;
    known.patchText = std::make_shared<std::string>("|10=AA\n");
    // Written straight into the map, so stores stays 0 unless makeGameEntry itself calls Store.
    db.blocks[known.crc] = known;
    std::optional<GameEntry> entry = makeGameEntry(folder, name, db);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->settings.titleText(), "Stored Title Of A Very Long Gam");
    EXPECT_EQ(entry->settings.flags, 0x00120080u);
    EXPECT_EQ(entry->settings.scrollScale, -20);
    EXPECT_EQ(entry->settings.romSize, 0x10000u);
    EXPECT_EQ(entry->settings.patchText, known.patchText); // the same text, shared
    EXPECT_EQ(db.stores, 0);
}

// A refused name must also leave the store untouched, or the database would gain settings for a
// game that has no file.
TEST(MakeGameEntry, OnlyRegularFiles) {
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    std::filesystem::create_directory(dir.path() / "folder.smc");
    MemoryDatabase db;
    EXPECT_FALSE(makeGameEntry(folder, "folder.smc", db));
    EXPECT_FALSE(makeGameEntry(folder, "missing.smc", db));
    EXPECT_TRUE(db.blocks.empty());
}

// The length itself, 0xFFFFFFFF, still fits in 32 bits; the padded one, 0x100000000, does not and
// would become a romSize of 0. The test therefore uses the smallest step past the limit that
// padding alone can cause.
TEST(MakeGameEntry, FilesOfFourGibibytesAreRefused) {
    TempFolder dir;
    auto folder = std::make_shared<const std::string>(dir.str());
    const std::string path = dir.file("huge.smc");
    test::writeFile(path, std::string_view());
    std::filesystem::resize_file(path, (uint64_t{4} << 30) - 1); // sparse; pads to 4 GiB
    MemoryDatabase db;
    EXPECT_FALSE(makeGameEntry(folder, "huge.smc", db));
    EXPECT_TRUE(db.blocks.empty());
}

} // namespace
} // namespace faldrane
