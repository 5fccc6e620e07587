// faldrane-cli info: the report on images the program built, and clear errors on other files.
#include "cli_fixture.h"

#include "assets/builtin_pieces.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace faldrane::cli::testing {
namespace {

// An image of two games with interesting settings, built by the program from small pieces.
struct TwoGameImage {
    TempFolder dir;
    Pieces pieces = smallPieces();
    // The 32,768 bytes of the first ROM are taken whole. In the 750-byte one the first 512 are a
    // copier header, which leaves 238 bytes of data; padded to a multiple of four they give the
    // romSize of 240 that the reports show.
    std::vector<uint8_t> known = patternBytes(32768, 21), odd = patternBytes(750, 22);
    // Members are initialized in the order of their declaration, so both CRCs must stay below the
    // vectors they read.
    uint32_t knownCrc = referenceCrc(known);
    // Taken over the 238 data bytes alone, without the copier header and without the two fill
    // bytes. The report still says that the data match, because the check tries ends up to three
    // bytes short of the padded length.
    uint32_t oddCrc = referenceCrc(odd.data() + 512, odd.size() - 512);

    // Runs the real build, so the tests read what the program itself writes. The pieces, ROMs and
    // settings must all be in the folder before the run. The settings lines are tied to their
    // games by CRC, not by file name, which is why they need the values computed above.
    TwoGameImage() {
        writePieces(dir, pieces);
        writeFile(dir.file("known.smc"), known);
        writeFile(dir.file("odd.smc"), odd);
        writeFile(dir.file("faldrane.dat"),
                  datLine(knownCrc, "Known", 0x00120019, 0xCAFE, 0x7E1234, 0x7E0042, 50, -3) +
                      datLine(oddCrc, "odd one", 0x6));
        CliRun r = runCli(dir.path(), {"build", "--no-remember", "known.smc", "odd.smc"});
        // EXPECT, because the ASSERT macros return from the function and don't compile in a
        // constructor. After a failed build the test goes on, and its own run of info then fails
        // too.
        EXPECT_EQ(r.status, 0) << r.err;
    }
    // The build is given no -o, so the image has the default name.
    std::string image() const { return dir.file("Faldrane.GBA"); }
};

// Works out which word the report should use for a piece, since that depends on the pieces built
// into the program under test. An empty piece, such as font.bin here, counts as built-in when the
// built-in one is empty too.
std::string builtinWord(Piece piece, const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> padded = bytes;
    // The image holds pieces padded with zeros to a multiple of four, so the comparison is made on
    // the padded form: 1,001 bytes would become 1,004, while 12 stay 12.
    padded.resize((bytes.size() + 3) / 4 * 4, 0);
    std::span<const uint8_t> builtin = builtinPieces().bytes(piece);
    // The sizes are compared first because this form of std::equal takes no end for the second
    // range and would read past a shorter one.
    bool same = builtin.size() == padded.size() && std::equal(builtin.begin(), builtin.end(), padded.begin());
    return same ? "built-in" : "not built-in";
}

// Compares the whole text, so any change of wording or spacing shows. The game offsets follow from
// the count at 72: the first header is at 76 (0x4C) and, being 64 bytes long, puts the data at
// 0x8C; 32,768 bytes later comes the second header at 0x808C, with data at 0x80CC; 240 more bytes
// end the image at 33,212.
TEST(CliInfo, ReportsPiecesAndGames) {
    TwoGameImage made;
    CliRun r = runCli(made.dir.path(), {"info", "Faldrane.GBA"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Pieces& p = made.pieces;
    // Each CRC takes ten characters and the closing zero, so 16 bytes are enough.
    char crcs[2][16];
    std::snprintf(crcs[0], sizeof crcs[0], "0x%08X", made.knownCrc);
    std::snprintf(crcs[1], sizeof crcs[1], "0x%08X", made.oddCrc);
    // Pieces: emulator 12 bytes at 0; length fields at 12, 24, 32, 36; count at 72.
    std::string expected = "Faldrane.GBA: cartridge image of 33212 bytes\n"
                           "pieces:\n"
                           "  faldrane_debug.bin offset 0x00000000        12 bytes  " +
                           builtinWord(Piece::Emulator, p.emulator) +
                           "\n"
                           "  background.bin     offset 0x00000010         8 bytes  " +
                           builtinWord(Piece::BackgroundBin, p.backgroundBin) +
                           "\n"
                           "  background.pal     offset 0x0000001C         4 bytes  " +
                           builtinWord(Piece::BackgroundPal, p.backgroundPal) +
                           "\n"
                           "  font.bin           offset 0x00000024         0 bytes  " +
                           builtinWord(Piece::FontBin, p.fontBin) +
                           "\n"
                           "  font.pal           offset 0x00000028        32 bytes  " +
                           builtinWord(Piece::FontPal, p.fontPal) +
                           "\n"
                           "games: 2 (count at 0x00000048)\n"
                           "  0: KNOWN\n"
                           "     header at 0x0000004C, data at 0x0000008C\n"
                           "     romSize 32768 (32k), CRC " +
                           std::string(crcs[0]) +
                           ", data matches\n"
                           "     flags 0x00120019 (Mode 21, Difference, 16 bits, more settings 0x0012)\n"
                           "     extra settings 0x0000CAFE\n"
                           "     autoscroll: address 0x7E1234, address 2 0x7E0042, scale 128/256, offset -3\n"
                           "  1: ODD ONE\n"
                           "     header at 0x0000808C, data at 0x000080CC\n"
                           "     romSize 240 (0k), CRC " +
                           std::string(crcs[1]) +
                           ", data matches\n"
                           "     flags 0x00000006 (SRAM, PAL)\n"
                           "     extra settings 0x00000000\n"
                           "     autoscroll: address 0x000000, address 2 0x000000, scale 0/256, offset 0\n";
    // The titles were stored as "Known" and "odd one" but stand in capitals in the image. The
    // scale of 50 comes back as 128/256, one half, and the sizes in k are rounded down, so 240
    // bytes show as 0k.
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

TEST(CliInfo, JsonCarriesTheSameFactsInTheDocumentedSchema) {
    TwoGameImage made;
    CliRun r = runCli(made.dir.path(), {"info", "--json", "Faldrane.GBA"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Pieces& p = made.pieces;
    auto piece = [](const char* name, int offset, int length, bool builtin) {
        return nlohmann::json{{"name", name}, {"offset", offset}, {"length", length}, {"builtin", builtin}};
    };
    // The caller spells out each bit's meaning instead of deriving it from the word, so a wrong
    // decoding in the program can't be repeated here. The last argument is the upper half of the
    // word: 0x00120019 gives 0x12.
    auto flags = [](uint32_t word, bool mode21, bool pal, bool sram, bool difference, bool sixteenBit,
                    int more) {
        return nlohmann::json{{"word", word},        {"mode21", mode21},         {"pal", pal},
                              {"sram", sram},        {"difference", difference}, {"sixteenBit", sixteenBit},
                              {"moreSettings", more}};
    };
    // The library turns a braced list into an object only if every element is a pair that starts
    // with a string. The lists of pieces and games hold finished objects, so they become arrays;
    // an added field must keep the pair form.
    const nlohmann::json expected = {
        {"file", "Faldrane.GBA"},
        {"size", 33212},
        {"pieces",
         {piece("faldrane_debug.bin", 0, 12, builtinWord(Piece::Emulator, p.emulator) == "built-in"),
          piece("background.bin", 16, 8, builtinWord(Piece::BackgroundBin, p.backgroundBin) == "built-in"),
          piece("background.pal", 28, 4, builtinWord(Piece::BackgroundPal, p.backgroundPal) == "built-in"),
          piece("font.bin", 36, 0, builtinWord(Piece::FontBin, p.fontBin) == "built-in"),
          piece("font.pal", 40, 32, builtinWord(Piece::FontPal, p.fontPal) == "built-in")}},
        {"countOffset", 72},
        {"count", 2},
        {"games",
         {{{"index", 0},
           {"headerOffset", 0x4C},
           {"dataOffset", 0x8C},
           {"title", "KNOWN"},
           {"romSize", 32768},
           {"crc", made.knownCrc},
           {"crcMatches", true},
           {"flags", flags(0x00120019, true, false, false, true, true, 0x12)},
           {"extraSettings", 0xCAFE},
           {"scrollAddress", 0x7E1234},
           {"scrollAddress2", 0x7E0042},
           {"scrollScale256", 128},
           {"scrollOffset", -3}},
          {{"index", 1},
           {"headerOffset", 0x808C},
           {"dataOffset", 0x80CC},
           {"title", "ODD ONE"},
           {"romSize", 240},
           {"crc", made.oddCrc},
           {"crcMatches", true},
           {"flags", flags(0x6, false, true, true, false, false, 0)},
           {"extraSettings", 0},
           {"scrollAddress", 0},
           {"scrollAddress2", 0},
           {"scrollScale256", 0},
           {"scrollOffset", 0}}}}};
    // Comparing parsed values ignores the order of keys and the layout of the text, so those need
    // the checks on the raw output that follow.
    EXPECT_EQ(nlohmann::json::parse(r.out), expected) << r.out;
    // Keys come in the documented order, indented by two spaces.
    EXPECT_EQ(r.out.rfind("{\n  \"file\": \"Faldrane.GBA\",\n  \"size\": 33212,\n  \"pieces\": [\n", 0), 0u)
        << r.out;
    // The report ends with the closing brace and exactly one line break after it.
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
}

// A mismatch is a finding and not an error: no length or count changes, so the structure is still
// recognized and info exits with 0.
TEST(CliInfo, DataThatNoLongerMatchesItsCrcIsReported) {
    TwoGameImage made;
    std::vector<uint8_t> bytes = readFileBytes(made.image());
    // The first game's data run from 0x8C up to 0x808C, so offset 240 is well inside them. XOR
    // with 0xFF changes the byte whatever its value was.
    bytes[0x8C + 100] ^= 0xFF; // inside the first game's data
    writeFile(made.dir.file("damaged.gba"), bytes);
    CliRun r = runCli(made.dir.path(), {"info", "damaged.gba"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("data does not match (patched or damaged)"), std::string::npos) << r.out;
    // The second game is untouched and still matches.
    EXPECT_NE(r.out.find("romSize 240 (0k), CRC"), std::string::npos);
    // The first and last places of the phrase being equal rules out a second one, so the damaged
    // game can't be listed as matching as well. The message for a mismatch doesn't contain this
    // phrase.
    EXPECT_EQ(r.out.find("data matches"), r.out.rfind("data matches"));
}

// Each case breaks the rule that pieces, count and games must end exactly at the end of the file.
// Nothing may reach standard output, so a script never gets half a report.
TEST(CliInfo, FilesThatAreNoImageGiveAClearError) {
    TwoGameImage made;
    const std::vector<uint8_t> good = readFileBytes(made.image());
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"truncated", {good.begin(), good.end() - 4}},
        {"one byte more", good},
        {"count raised", good},
        {"odd length field", good},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"empty", {}},
    };
    // Each case has its own copy of the good image, so these edits don't add up. Byte 72 is the
    // low byte of the count, and 3 games call for a header past the end. Byte 12 is the low byte
    // of background.bin's length, which goes from 8 to 9 and is no longer a multiple of four.
    cases[1].bytes.push_back(0);
    cases[2].bytes[72] += 1;
    cases[3].bytes[12] = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(made.dir.file("bad.gba"), c.bytes);
        CliRun r = runCli(made.dir.path(), {"info", "bad.gba"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "faldrane-cli: bad.gba is not a cartridge image that Faldrane wrote\n");
    }
    // A file that can't be opened gets the system's reason, not the message about the format.
    CliRun missing = runCli(made.dir.path(), {"info", "nope.gba"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "faldrane-cli: can't read nope.gba: No such file or directory\n");
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The report of a long image is printed as it goes, in the memory of one game: 100,000 empty
// games give some 50 MB of JSON within 60 MB of address space.
TEST(CliInfo, ALongImageIsReportedWithinLittleMemory) {
    TempFolder dir;
    writePieces(dir, smallPieces());
    writeFile(dir.file("g.smc"), patternBytes(4, 23));
    ASSERT_EQ(runCli(dir.path(), {"build", "--no-remember", "-o", "one.gba", "g.smc"}).status, 0);
    // Building 100,000 ROMs would be slow, so one real image is taken apart and its header
    // repeated. That keeps the pieces and the header layout as the program writes them.
    std::vector<uint8_t> image = readFileBytes(dir.file("one.gba"));
    // The one game: its header at the end, the count ahead of it; its 4 bytes of data go.
    const size_t header = image.size() - 4 - 64;
    // The header must be copied before the image is cut below, since the cut removes it.
    std::vector<uint8_t> game(image.begin() + static_cast<ptrdiff_t>(header), image.end() - 4);
    // The size field follows the 32 bytes of the title. With a size of 0 the next header comes
    // directly after this one, so 100,000 games take only 6.4 MB. The CRC field stays as it was,
    // which affects only the reported match.
    game[32] = game[33] = game[34] = game[35] = 0; // romSize 0
    constexpr uint32_t kGames = 100000;
    // Cuts off the old count along with the game, leaving the pieces alone; the new count then
    // goes in the same place.
    image.resize(header - 4);
    test::appendLe32(image, kGames);
    for (uint32_t i = 0; i < kGames; ++i)
        image.insert(image.end(), game.begin(), game.end());
    writeFile(dir.file("long.gba"), image);

    CliRun json = runCli(dir.path(), {"info", "--json", "long.gba"}, {.addressSpaceLimit = 60000u << 10});
    ASSERT_EQ(json.status, 0) << json.err;
    nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_EQ(report["count"], kGames);
    ASSERT_EQ(report["games"].size(), kGames);
    // The last index shows that the report ran to its end and kept counting, which the array's
    // size alone would not.
    EXPECT_EQ(report["games"][kGames - 1]["index"], kGames - 1);
    CliRun text = runCli(dir.path(), {"info", "long.gba"}, {.addressSpaceLimit = 60000u << 10});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\n  99999: G\n"), std::string::npos);
}
#endif

// The other tests put small pieces in the folder; this one writes none, so the build falls back on
// its built-in pieces and the length search faces an emulator image of real size.
TEST(CliInfo, FindsTheLayoutOfAnImageWithTheBuiltInPieces) {
    for (Piece piece : kPieces)
        if (builtinPieces().bytes(piece).empty()) GTEST_SKIP() << "this build lacks a built-in piece";
    TempFolder dir;
    writeFile(dir.file("a.smc"), patternBytes(2048, 23));
    ASSERT_EQ(runCli(dir.path(), {"build", "--no-remember", "a.smc"}).status, 0);
    CliRun r = runCli(dir.path(), {"info", "Faldrane.GBA"});
    ASSERT_EQ(r.status, 0) << r.err;
    char countLine[64];
    // The built-in pieces plus their four length fields lie ahead of the count.
    std::snprintf(countLine, sizeof countLine, "games: 1 (count at 0x%08llX)\n",
                  static_cast<unsigned long long>(builtinEstimate(builtinPieces()) + 16));
    EXPECT_NE(r.out.find(countLine), std::string::npos) << r.out;
    // No piece may be called foreign, so all five were cut out of the image at the right places
    // and compared equal.
    EXPECT_EQ(r.out.find("not built-in"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("data matches"), std::string::npos);
}

} // namespace
} // namespace faldrane::cli::testing
