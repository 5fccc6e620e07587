/*
 * Continues a running CRC-32 over more bytes by calling libdeflate.
 */
#include "core/rom_probe.h"

#include <libdeflate.h>

namespace faldrane {

uint32_t crc32Update(uint32_t crc, std::span<const uint8_t> data) {
    return libdeflate_crc32(crc, data.data(), data.size());
}

} // namespace faldrane
