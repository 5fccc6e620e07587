#include "ui_fixture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace faldrane::ui::testing {

TempFolder::TempFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("faldrane-ui-" + std::to_string(random()));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) {
            m_path = p.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

void writeRom(const std::string& path, uint64_t size, uint32_t seed) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    uint32_t x = seed * 2654435761u + 12345u;
    for (uint64_t i = 0; i < size && i < 256; ++i) {
        x = x * 1103515245u + 12345u;
        std::fputc(static_cast<int>((x >> 16) & 0xFF), f);
    }
    std::fclose(f);
    if (size > 256) std::filesystem::resize_file(path, size);
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFileText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

OwnPieces::OwnPieces(size_t emulator, size_t backgroundBin, size_t backgroundPal, size_t fontBin,
                     size_t fontPal) {
    size_t sizes[5] = {emulator, backgroundBin, backgroundPal, fontBin, fontPal};
    for (int i = 0; i < 5; ++i)
        m_bytes[i].assign(sizes[i], static_cast<uint8_t>(0xA0 + i));
    m_pieces = {m_bytes[0], m_bytes[1], m_bytes[2], m_bytes[3], m_bytes[4]};
}

uint64_t OwnPieces::sum() const {
    uint64_t total = 0;
    for (const auto& b : m_bytes)
        total += b.size();
    return total;
}

uint32_t readLe32(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes.at(offset)) | static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 |
           static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

} // namespace faldrane::ui::testing
