#include "cli_fixture.h"

#include <cstdio>
#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace faldrane::cli::testing {

namespace {

#ifdef _WIN32
std::string shellQuoted(const std::string& s) {
    return "\"" + s + "\"";
}
#else
std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
#endif

int exitStatus(int raw) {
#ifdef _WIN32
    return raw;
#else
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
}

std::string commandLine(const fs::path& folder, const std::vector<std::string>& args) {
#ifdef _WIN32
    std::string command = "cd /d ";
#else
    std::string command = "cd ";
#endif
    command += shellQuoted(folder.string());
    command += " && ";
    command += shellQuoted(FALDRANE_CLI_PROGRAM);
    for (const std::string& arg : args) {
        command += ' ';
        command += shellQuoted(arg);
    }
    return command;
}

} // namespace

std::string readText(const std::string& path) {
    std::string text = faldrane::test::readFileText(path);
#ifdef _WIN32
    // Text files end their lines with CR LF there; a bare LF is kept visible as a mismatch.
    std::string lf;
    size_t bare = 0;
    for (size_t i = 0; i < text.size(); ++i) {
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

std::vector<uint8_t> romBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

void putSnesHeader(std::vector<uint8_t>& rom, size_t base, uint8_t mapMode, uint8_t sramSize,
                   uint8_t country) {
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

void put32(ExpectedImage& image, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        image.bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        image.open.push_back(false);
    }
}

void putPadded(ExpectedImage& image, const std::vector<uint8_t>& bytes) {
    image.bytes.insert(image.bytes.end(), bytes.begin(), bytes.end());
    image.open.insert(image.open.end(), bytes.size(), false);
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
        put32(image, static_cast<uint32_t>(padded(block->size())));
        putPadded(image, *block);
    }
    put32(image, static_cast<uint32_t>(games.size()));
    for (const ExpectedGame& g : games) {
        for (size_t i = 0; i < 32; ++i) {
            image.bytes.push_back(i < g.title.size() ? static_cast<uint8_t>(g.title[i]) : 0);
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
    std::snprintf(buf, sizeof buf, "%08X|%s|%X|%X|%X|%X|%X|%X\n", crc, title.c_str(), flags, extra, address,
                  address2, static_cast<uint32_t>(scale), static_cast<uint32_t>(offset));
    return buf;
}

RunResult runCli(const fs::path& folder, const std::vector<std::string>& args, uint64_t addressSpaceKiB) {
    TempFolder streams;
    std::string out = streams.file("out.txt"), err = streams.file("err.txt");
    std::string command = commandLine(folder, args) + " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
    if (addressSpaceKiB) command = "ulimit -v " + std::to_string(addressSpaceKiB) + " && " + command;
#ifdef _WIN32
    command = "\"" + command + "\"";
#endif
    RunResult result;
    result.status = exitStatus(std::system(command.c_str()));
    result.out = readText(out);
    result.err = readText(err);
    return result;
}

RunResult runCliOnTerminal(const fs::path& folder, const std::vector<std::string>& args) {
    RunResult result;
#ifndef _WIN32
    if (std::system("command -v script >/dev/null 2>&1") != 0) return result;
    TempFolder streams;
    std::string out = streams.file("tty.txt");
    // script gives the program a terminal on all three streams and copies what it shows.
    std::string command = "script -qec " + shellQuoted(commandLine(folder, args)) + " /dev/null >" +
                          shellQuoted(out) + " 2>&1 </dev/null";
    result.status = exitStatus(std::system(command.c_str()));
    result.out = readText(out);
#else
    (void)folder;
    (void)args;
#endif
    return result;
}

} // namespace faldrane::cli::testing
