// Temporary folders, whole-file reads and writes, test bytes, a reference CRC-32 and
// little-endian words, shared by the test programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane::test {

// A fresh folder under the system's temporary folder, removed with everything in it (read-only
// entries too). The path is canonical: programs see their folder as the system names it. The
// tag goes into the folder's name, with every character but letters and digits as '_'.
class TempFolder {
  public:
    explicit TempFolder(std::string_view tag = "test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::filesystem::path operator/(std::string_view name) const { return m_path / std::string(name); }
    std::string file(std::string_view name) const { return (m_path / std::string(name)).string(); }
    bool has(std::string_view name) const { return std::filesystem::exists(m_path / std::string(name)); }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> listing() const;
    // The same names, each followed by a newline.
    std::string listingText() const;

  private:
    std::filesystem::path m_path;
};

// Names of the entries in a folder, sorted; none when it cannot be read.
std::vector<std::string> listing(const std::filesystem::path& folder);

// The whole file; empty when it cannot be read.
std::vector<uint8_t> readFileBytes(const std::string& path);
std::string readFileText(const std::string& path);
// The whole file, or nothing when it is no regular file that can be read.
std::optional<std::vector<uint8_t>> readRegularFile(const std::filesystem::path& path);
// Writes the file whole, replacing it; throws when that fails.
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeFile(const std::string& path, std::string_view bytes);

// Deterministic bytes that differ from offset to offset and from seed to seed.
std::vector<uint8_t> patternBytes(size_t size, uint32_t seed);
void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes);

// Bitwise CRC-32 (IEEE 802.3), written out here so that expected values do not come from the
// code under test.
uint32_t referenceCrc(const uint8_t* data, size_t size);
inline uint32_t referenceCrc(std::span<const uint8_t> data) {
    return referenceCrc(data.data(), data.size());
}

void appendLe32(std::vector<uint8_t>& out, uint32_t value);
uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t offset); // throws out of range

} // namespace faldrane::test
