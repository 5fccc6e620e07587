// Shared helpers of the dialog tests: a fresh start-up folder, small ROM files and small
// built-in pieces of the tests' own.
#pragma once

#include "core/image_builder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace faldrane::ui::testing {

// A temporary folder, removed with everything in it at the end of the scope.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const {
        return (std::filesystem::path(m_path) / name).string();
    }

  private:
    std::string m_path;
};

// Writes a ROM file of `size` bytes whose first bytes depend on seed (so that files differ in
// CRC); the rest is left as a hole of zeros, so large files cost no disk.
void writeRom(const std::string& path, uint64_t size, uint32_t seed);

std::vector<uint8_t> readFileBytes(const std::string& path);
std::string readFileText(const std::string& path);
void writeFileText(const std::string& path, const std::string& text);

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

uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t offset);

} // namespace faldrane::ui::testing
