/*
 * Supplies command-line tests with synthetic inputs and the results to hold them against. The same
 * Pieces value goes to writePieces, which puts it on disk, and to layOut, which turns it and the
 * games into expected bytes; compareImage then holds a real image against that. ExpectedImage's
 * two vectors grow in step, one mask entry per byte, so each helper that appends must extend both.
 * datLine and readText serve the text database in the same way.
 */
#include "cli_fixture.h"

#include <cstdio>

namespace faldrane::cli::testing {

std::string readText(const std::string& path) {
    std::string text = faldrane::test::readFileText(path);
#ifdef _WIN32
    // Text files end their lines with CR LF there; a bare LF is kept visible as a mismatch.
    std::string lf;
    size_t bare = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays in the text and shows up in
        // a comparison.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bare;
        lf += text[i];
    }
    if (bare) {
        lf += '<';
        lf += std::to_string(bare);
        lf += " lines end with LF alone>";
    }
    text = lf;
#endif
    return text;
}

void putSnesHeader(std::vector<uint8_t>& rom, size_t base, uint8_t mapMode, uint8_t sramSize,
                   uint8_t country) {
    // at() throws when rom is too short, so the vector must reach at least base + 46 bytes.
    rom.at(base + 5) = mapMode;
    rom.at(base + 8) = sramSize;
    rom.at(base + 9) = country;
    rom.at(base + 45) = 0x80;
}

Pieces smallPieces() {
    Pieces p;
    p.emulator = {'E', 'M', 'U', 'L', 'A', 'T', 'O', 'R', '!', '!', '!', '!'}; // 12 bytes
    p.backgroundBin = {0x10, 0x00, 0x96, 0x00, 0xAA, 0xBB, 0xCC};              // 7: padded to 8
    p.backgroundPal = {0x10, 0x00, 0x02, 0x00};
    p.fontBin = {}; // empty override
    p.fontPal = std::vector<uint8_t>(32, 0x5A);
    return p;
}

void writePieces(const TempFolder& folder, const Pieces& p) {
    writeFile(folder.file("faldrane_debug.bin"), p.emulator);
    writeFile(folder.file("background.bin"), p.backgroundBin);
    writeFile(folder.file("background.pal"), p.backgroundPal);
    writeFile(folder.file("font.bin"), p.fontBin);
    writeFile(folder.file("font.pal"), p.fontPal);
}

namespace {

// Appends the value low byte first: 0x12345678 becomes 78 56 34 12, each byte compared.
void put32(ExpectedImage& image, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        image.bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        image.open.push_back(false);
    }
}

void putPadded(ExpectedImage& image, const std::vector<uint8_t>& bytes) {
    image.bytes.insert(image.bytes.end(), bytes.begin(), bytes.end());
    image.open.insert(image.open.end(), bytes.size(), false);
    // The outer modulo turns a fill of 4 into 0: 7 bytes get 1 fill byte, 8 bytes get none.
    size_t fill = (4 - bytes.size() % 4) % 4;
    image.bytes.insert(image.bytes.end(), fill, 0);
    image.open.insert(image.open.end(), fill, true);
}

size_t padded(size_t n) {
    return (n + 3) / 4 * 4;
}

} // namespace

ExpectedImage layOut(const Pieces& p, const std::vector<ExpectedGame>& games) {
    ExpectedImage image;
    putPadded(image, p.emulator);
    for (const std::vector<uint8_t>* block : {&p.backgroundBin, &p.backgroundPal, &p.fontBin, &p.fontPal}) {
        // The length word holds the padded size, so the 7-byte background counts as 8; an empty
        // block is a zero word with nothing behind it.
        put32(image, static_cast<uint32_t>(padded(block->size())));
        putPadded(image, *block);
    }
    put32(image, static_cast<uint32_t>(games.size()));
    for (const ExpectedGame& g : games) {
        for (size_t i = 0; i < 32; ++i) {
            image.bytes.push_back(i < g.title.size() ? static_cast<uint8_t>(g.title[i]) : 0);
            // The byte at i == title.size() is the terminator and must be 0; only those behind it
            // are open. A 3-letter title has bytes 0 to 3 checked, 4 to 31 open.
            image.open.push_back(i > g.title.size());
        }
        put32(image, static_cast<uint32_t>(padded(g.data.size())));
        for (uint32_t v : {g.crc, g.flags, g.extra, g.address, g.address2, static_cast<uint32_t>(g.scale),
                           static_cast<uint32_t>(g.offset)})
            put32(image, v);
        putPadded(image, g.data);
    }
    return image;
}

std::string compareImage(const ExpectedImage& expected, const std::vector<uint8_t>& actual) {
    // Sizes must agree first, since the loop below indexes the expected vectors by actual's
    // length.
    if (actual.size() != expected.bytes.size())
        return "size " + std::to_string(actual.size()) + ", expected " +
               std::to_string(expected.bytes.size());
    for (size_t i = 0; i < actual.size(); ++i)
        if (!expected.open[i] && actual[i] != expected.bytes[i])
            return "byte " + std::to_string(i) + " is " + std::to_string(actual[i]) + ", expected " +
                   std::to_string(expected.bytes[i]);
    return {};
}

std::string datLine(uint32_t crc, const std::string& title, uint32_t flags, uint32_t extra, uint32_t address,
                    uint32_t address2, int32_t scale, int32_t offset) {
    char buf[256];
    // Numbers are written in hex and negative ones as two's complement: scale 100 gives 64, offset
    // -8 gives FFFFFFF8. The line has no patch field, and one longer than 255 characters is cut,
    // losing its line end.
    std::snprintf(buf, sizeof buf, "%08X|%s|%X|%X|%X|%X|%X|%X\n", crc, title.c_str(), flags, extra, address,
                  address2, static_cast<uint32_t>(scale), static_cast<uint32_t>(offset));
    return buf;
}

} // namespace faldrane::cli::testing
