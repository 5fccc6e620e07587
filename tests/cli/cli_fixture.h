// Shared helpers of the command-line tests: synthetic ROM files, small override pieces and the
// expected image laid out independently of the program; the support library's temporary
// folders and its runner of the built program.
#pragma once

#include "support/test_files.h"
#ifndef _WIN32
#include "support/run_cli.h"
#endif

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace faldrane::cli::testing {

namespace fs = std::filesystem;

using faldrane::test::patternBytes;
using faldrane::test::readFileBytes;
using faldrane::test::referenceCrc;
using faldrane::test::TempFolder;
using faldrane::test::writeFile;
#ifndef _WIN32
using faldrane::test::CliRun;
using faldrane::test::runCli;
using faldrane::test::runCliOnTerminal;
#endif
// The file's text; on Windows CR LF line ends read as LF, and lines ending in LF alone are
// counted in a note at the end.
std::string readText(const std::string& path);

// Puts a passing SNES internal header candidate into rom at base (0x7FD0 or 0xFFD0 plus any
// copier header): map mode, SRAM size and country as given, reset vector high byte 0x80.
void putSnesHeader(std::vector<uint8_t>& rom, size_t base, uint8_t mapMode, uint8_t sramSize,
                   uint8_t country);

// The override pieces every build test puts into its folder, small so offsets are known.
struct Pieces {
    std::vector<uint8_t> emulator, backgroundBin, backgroundPal, fontBin, fontPal;
};
Pieces smallPieces();
void writePieces(const TempFolder& folder, const Pieces& pieces);

// One game as the image should hold it.
struct ExpectedGame {
    std::string title; // as written: upper case
    uint32_t crc = 0, flags = 0, extra = 0, address = 0, address2 = 0;
    int32_t scale = 0, offset = 0; // scale already in 8.8 fixed point
    std::vector<uint8_t> data;     // the ROM data behind the copier header, without fill
};

// The image bytes and a mask of the bytes whose value the format leaves open (fill bytes and
// title bytes behind the terminator).
struct ExpectedImage {
    std::vector<uint8_t> bytes;
    std::vector<bool> open;
};
ExpectedImage layOut(const Pieces& pieces, const std::vector<ExpectedGame>& games);
// Empty when equal; otherwise where and how they differ.
std::string compareImage(const ExpectedImage& expected, const std::vector<uint8_t>& actual);

// One line of "faldrane.dat" as the database writes it.
std::string datLine(uint32_t crc, const std::string& title, uint32_t flags = 0, uint32_t extra = 0,
                    uint32_t address = 0, uint32_t address2 = 0, int32_t scale = 0, int32_t offset = 0);

} // namespace faldrane::cli::testing
