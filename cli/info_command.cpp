// faldrane-cli info: what a cartridge image holds.
#include "commands.h"
#include "input_file.h"
#include "json_text.h"
#include "report.h"

#include "assets/builtin_pieces.h"
#include "core/image_reader.h"

namespace faldrane::cli {

namespace {

// Far above anything a build makes (the estimate stops at 32 MiB), low enough to read whole.
constexpr uint64_t kMaxImageSize = uint64_t{1} << 30;

std::string pieceName(Piece piece) {
    return std::string(overrideFileName(piece));
}

std::string textReport(const std::string& path, const ImageLayout& layout) {
    std::string text = format("%s: cartridge image of %llu bytes\n", path.c_str(),
                              static_cast<unsigned long long>(layout.fileSize));
    text += "pieces:\n";
    for (const ImagePiece& p : layout.pieces)
        text += format("  %-18s offset %s  %8llu bytes  %s\n", pieceName(p.piece).c_str(),
                       hex(static_cast<uint32_t>(p.offset), 8).c_str(),
                       static_cast<unsigned long long>(p.length), p.builtin ? "built-in" : "not built-in");
    text += format("games: %u (count at %s)\n", layout.count,
                   hex(static_cast<uint32_t>(layout.countOffset), 8).c_str());
    for (size_t i = 0; i < layout.games.size(); ++i) {
        const ImageGame& g = layout.games[i];
        text += format("  %zu: %s\n", i, std::string(g.title()).c_str());
        text +=
            format("     header at %s, data at %s\n", hex(static_cast<uint32_t>(g.headerOffset), 8).c_str(),
                   hex(static_cast<uint32_t>(g.dataOffset()), 8).c_str());
        text +=
            format("     romSize %u (%uk), CRC %s, %s\n", g.header.romSize, g.header.romSize / 1024, hex(g.header.crc, 8).c_str(),
                   g.crcMatches ? "data matches" : "data does not match (patched or damaged)");
        text += format("     flags %s (%s)\n", hex(g.header.flags, 8).c_str(), flagSummary(g.header.flags).c_str());
        text += format("     extra settings %s\n", hex(g.header.extraSettings, 8).c_str());
        text += format("     autoscroll: address %s, address 2 %s, scale %d/256, offset %d\n",
                       hex(g.header.scrollAddress, 6).c_str(), hex(g.header.scrollAddress2, 6).c_str(), g.header.scrollScale,
                       g.header.scrollOffset);
    }
    return text;
}

std::string jsonReport(const std::string& path, const ImageLayout& layout) {
    JsonText json;
    json.beginObject();
    json.key("file").value(path);
    json.key("size").value(layout.fileSize);
    json.key("pieces").beginArray();
    for (const ImagePiece& p : layout.pieces) {
        json.beginObject();
        json.key("name").value(pieceName(p.piece));
        json.key("offset").value(p.offset);
        json.key("length").value(p.length);
        json.key("builtin").value(p.builtin);
        json.endObject();
    }
    json.endArray();
    json.key("countOffset").value(layout.countOffset);
    json.key("count").value(layout.count);
    json.key("games").beginArray();
    for (size_t i = 0; i < layout.games.size(); ++i) {
        const ImageGame& g = layout.games[i];
        json.beginObject();
        json.key("index").value(uint64_t{i});
        json.key("headerOffset").value(g.headerOffset);
        json.key("title").value(g.title());
        json.key("romSize").value(g.header.romSize);
        json.key("crc").value(g.header.crc);
        json.key("crcMatches").value(g.crcMatches);
        json.key("flags").value(g.header.flags);
        json.key("mode21").value((g.header.flags & FLAG_MODE21) != 0);
        json.key("sram").value((g.header.flags & FLAG_SRAM) != 0);
        json.key("pal").value((g.header.flags & FLAG_PAL) != 0);
        json.key("difference").value((g.header.flags & FLAG_DIFFERENCE) != 0);
        json.key("sixteenBit").value((g.header.flags & FLAG_16BIT) != 0);
        json.key("moreSettings").value(uint32_t{moreSettings(g.header.flags)});
        json.key("extraSettings").value(g.header.extraSettings);
        json.key("scrollAddress").value(g.header.scrollAddress);
        json.key("scrollAddress2").value(g.header.scrollAddress2);
        json.key("scrollScale").value(g.header.scrollScale);
        json.key("scrollOffset").value(g.header.scrollOffset);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.text();
}

} // namespace

int runInfo(const std::string& imagePath, bool json) {
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = readWholeFile(imagePath, kMaxImageSize, why);
    if (!bytes) {
        printError(format("can't read %s: %s", imagePath.c_str(), why.c_str()));
        return kExitFailed;
    }
    std::optional<ImageLayout> layout = readImageLayout(*bytes, builtinPieces());
    if (!layout) {
        printError(format("%s is not a cartridge image: no layout of pieces and games ends at its end",
                          imagePath.c_str()));
        return kExitFailed;
    }
    printOut(json ? jsonReport(imagePath, *layout) : textReport(imagePath, *layout));
    return kExitOk;
}

} // namespace faldrane::cli
