// faldrane-cli info: what a cartridge image holds.
#include "commands.h"
#include "json_out.h"
#include "report.h"

#include "assets/builtin_pieces.h"
#include "core/image_reader.h"
#include "core/number_text.h"
#include "core/whole_file.h"

namespace faldrane::cli {

namespace {

// Far above anything a build makes (the estimate stops at 32 MiB), low enough to read whole.
constexpr uint64_t kMaxImageSize = uint64_t{1} << 30;

// Pieces go by their override file names, the same names runGfxPack gives the background and font
// files it writes, so a line of the report can be matched to the file that replaces that piece.
std::string pieceName(Piece piece) {
    return std::string(overrideFileName(piece));
}

// The report in text, printed as it goes: one game at a time.
void printTextReport(const std::string& path, const ImageLayout& layout) {
    // %llu needs exactly unsigned long long, while uint64_t is unsigned long on some platforms,
    // hence the casts of the 64-bit sizes.
    std::string text = format("%s: cartridge image of %llu bytes\n", path.c_str(),
                              static_cast<unsigned long long>(layout.fileSize));
    text += "pieces:\n";
    // Narrowing offsets to 32 bits for formatHex loses nothing while the image keeps to the limit
    // runInfo reads with: 2^30 is below 2^32. Raising kMaxImageSize past 4 GiB would cut the
    // printed offsets short; the JSON report passes them on in full.
    for (const ImagePiece& p : layout.pieces)
        text += format("  %-18s offset %s  %8llu bytes  %s\n", pieceName(p.piece).c_str(),
                       formatHex(static_cast<uint32_t>(p.offset), 8, HexLetters::Upper).c_str(),
                       static_cast<unsigned long long>(p.length), p.builtin ? "built-in" : "not built-in");
    text += format("games: %u (count at %s)\n", layout.count,
                   formatHex(static_cast<uint32_t>(layout.countOffset), 8, HexLetters::Upper).c_str());
    printOut(text);
    for (size_t i = 0; i < layout.games.size(); ++i) {
        const ImageGame& g = layout.games[i];
        // Games are numbered from 0, as "index" is in the JSON report.
        text = format("  %zu: %s\n", i, std::string(g.header.titleText()).c_str());
        text += format("     header at %s, data at %s\n",
                       formatHex(static_cast<uint32_t>(g.headerOffset), 8, HexLetters::Upper).c_str(),
                       formatHex(static_cast<uint32_t>(g.dataOffset()), 8, HexLetters::Upper).c_str());
        // The size in k is rounded down: 1536 bytes show as 1k, so the exact byte count stands
        // beside it.
        text += format("     romSize %u (%uk), CRC %s, %s\n", g.header.romSize, g.header.romSize / 1024,
                       formatHex(g.header.crc, 8, HexLetters::Upper).c_str(),
                       g.crcMatches ? "data matches" : "data does not match (patched or damaged)");
        text += format("     flags %s (%s)\n", formatHex(g.header.flags, 8, HexLetters::Upper).c_str(),
                       flagSummary(g.header.flags).c_str());
        text += format("     extra settings %s\n",
                       formatHex(g.header.extraSettings, 8, HexLetters::Upper).c_str());
        // The scale is printed as its stored 8.8 numerator over 256: a stored 384 reads "384/256",
        // which is 1.5. Scale and offset are signed and may print negative.
        text += format("     autoscroll: address %s, address 2 %s, scale %d/256, offset %d\n",
                       formatHex(g.header.scrollAddress, 6, HexLetters::Upper).c_str(),
                       formatHex(g.header.scrollAddress2, 6, HexLetters::Upper).c_str(), g.header.scrollScale,
                       g.header.scrollOffset);
        printOut(text);
    }
}

// The report in JSON, printed as it goes: one game at a time.
void printJsonReport(const std::string& path, const ImageLayout& layout) {
    Json pieces = Json::array();
    for (const ImagePiece& p : layout.pieces)
        pieces.push_back({{"name", pieceName(p.piece)},
                          {"offset", p.offset},
                          {"length", p.length},
                          {"builtin", p.builtin}});
    // Everything that precedes the games goes into the head, since the stream takes it once,
    // before the first game is added.
    const Json head = {{"file", jsonText(path)},
                       {"size", layout.fileSize},
                       {"pieces", std::move(pieces)},
                       {"countOffset", layout.countOffset},
                       {"count", layout.count}};
    // Builds the object of one game on request, so the objects of all games never have to be held
    // together. Numbers stay plain here where the text report uses hexadecimal, and
    // "scrollScale256" is the scale times 256: 384 means 1.5.
    auto game = [&layout](size_t i) {
        const ImageGame& g = layout.games[i];
        return Json{{"index", i},
                    {"headerOffset", g.headerOffset},
                    {"dataOffset", g.dataOffset()},
                    {"title", jsonText(std::string(g.header.titleText()))},
                    {"romSize", g.header.romSize},
                    {"crc", g.header.crc},
                    {"crcMatches", g.crcMatches},
                    {"flags", jsonFlags(g.header.flags)},
                    {"extraSettings", g.header.extraSettings},
                    {"scrollAddress", g.header.scrollAddress},
                    {"scrollAddress2", g.header.scrollAddress2},
                    {"scrollScale256", g.header.scrollScale},
                    {"scrollOffset", g.header.scrollOffset}};
    };
    JsonArrayStream games(head, "games", printJson);
    for (size_t i = 0; i < layout.games.size(); ++i)
        games.add(game(i));
    // Needed after the last add, and also when the image has no games and the loop adds nothing.
    games.finish();
}

} // namespace

int runInfo(const std::string& imagePath, bool json) {
    WholeFile image = readWholeFile(imagePath, kMaxImageSize);
    if (image.status != WholeFile::Status::Read) {
        printError(format("can't read %s: %s", imagePath.c_str(), image.reason.c_str()));
        return kExitFailed;
    }
    // The built-in pieces serve twice: the emulator's length is the first candidate for where the
    // structure behind it starts, and the bytes of each piece decide its "built-in" mark.
    std::optional<ImageLayout> layout = readImageLayout(image.bytes, builtinPieces());
    // No candidate length made the structure end exactly at the end of the file. A file under 20
    // bytes always ends here, being too short for four length fields and the game count.
    if (!layout) {
        printError(format("%s is not a cartridge image that Faldrane wrote", imagePath.c_str()));
        return kExitFailed;
    }
    // Standard output is first written here, so a run that fails above leaves it empty.
    if (json)
        printJsonReport(imagePath, *layout);
    else
        printTextReport(imagePath, *layout);
    // A game whose data does not match its CRC still gives kExitOk: the mismatch is part of the
    // report, and a script has to look at "crcMatches".
    return kExitOk;
}

} // namespace faldrane::cli
