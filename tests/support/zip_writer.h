// Zip archives for tests, written with minizip's own writer.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace faldrane::test {

struct ZipMemberData {
    std::string name;
    std::vector<uint8_t> bytes;
    int method = Z_DEFLATED; // 0 stores
    const char* password = nullptr;
};

// Writes the archive with the members in this order; throws when that fails.
void writeZip(const std::string& path, const std::vector<ZipMemberData>& members);

} // namespace faldrane::test
