// Shared helpers of the dialog tests: a fresh start-up folder, small ROM files and small
// built-in pieces of the tests' own.
#pragma once

#include "core/image_builder.h"
#include "support/test_files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace faldrane::ui::testing {

using faldrane::test::readFileBytes;
using faldrane::test::readFileText;
using faldrane::test::readLe32;
using faldrane::test::TempFolder;
using faldrane::test::writeFile;

// Writes a ROM file of `size` bytes whose first bytes depend on seed (so that files differ in
// CRC); the rest is left as a hole of zeros, so large files cost no disk.
void writeRom(const std::string& path, uint64_t size, uint32_t seed);

// Five pieces with the given sizes, each filled with its own byte value.
class OwnPieces {
  public:
    OwnPieces(size_t emulator, size_t backgroundBin, size_t backgroundPal, size_t fontBin, size_t fontPal);
    const BuiltinPieces& pieces() const { return m_pieces; }
    uint64_t sum() const;

  private:
    std::vector<uint8_t> m_bytes[5];
    BuiltinPieces m_pieces;
};

} // namespace faldrane::ui::testing
