// The CRC-32 implementations behind crc32Update, each callable by itself so that tests and
// benchmarks can hold them against one another. All give the same values as crc32Update.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace faldrane {

using Crc32Function = uint32_t (*)(uint32_t crc, std::span<const uint8_t> data);

struct Crc32Path {
    const char* name; // short label for benchmark output ("portable", "pclmul", ...)
    Crc32Function update;
};

// Table-driven slicing, any CPU.
uint32_t crc32UpdatePortable(uint32_t crc, std::span<const uint8_t> data);

// The paths this CPU can run, fastest first; the portable path is always the last one.
// crc32Update uses the first.
std::vector<Crc32Path> crc32AvailablePaths();

} // namespace faldrane
