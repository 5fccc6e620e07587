// Files and folders the core tests make for themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::string file(std::string_view name) const { return (m_path / std::string(name)).string(); }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> listing() const;

  private:
    std::filesystem::path m_path;
};

// Deterministic bytes that differ from offset to offset and from seed to seed.
std::vector<uint8_t> patternBytes(size_t size, uint32_t seed);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::string& path, std::string_view text);
std::vector<uint8_t> readFile(const std::string& path);

void appendLe32(std::vector<uint8_t>& out, uint32_t value);
void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes);
uint32_t le32At(const std::vector<uint8_t>& bytes, size_t offset);

} // namespace faldrane::test
