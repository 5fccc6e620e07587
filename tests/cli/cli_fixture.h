// Shared helpers of the command-line tests: a temporary start-up folder, synthetic ROM files,
// small override pieces, the expected image laid out independently of the program, and a way
// to run the built program.
#pragma once

#include "support/test_files.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace faldrane::cli::testing {

namespace fs = std::filesystem;

using faldrane::test::readFileBytes;
using faldrane::test::referenceCrc;
using faldrane::test::TempFolder;
using faldrane::test::writeFile;
// The file's text; on Windows CR LF line ends read as LF, and lines ending in LF alone are
// counted in a note at the end.
std::string readText(const std::string& path);

// ROM bytes: size bytes of a pattern depending on seed.
std::vector<uint8_t> romBytes(size_t size, uint32_t seed);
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

struct RunResult {
    int status = -1;
    std::string out, err;
};
// Runs faldrane-cli with args in folder (its current folder); with addressSpaceKiB, under that
// limit of its address space (ulimit -v), so that large allocations fail.
RunResult runCli(const fs::path& folder, const std::vector<std::string>& args, uint64_t addressSpaceKiB = 0);
// The same, under a pseudo terminal (util-linux "script"), returning what the terminal showed;
// status -1 when no such tool is there.
RunResult runCliOnTerminal(const fs::path& folder, const std::vector<std::string>& args);

} // namespace faldrane::cli::testing
