// Files and folders the core tests make for themselves.
#pragma once

#include "support/test_files.h"

#include <cstdint>
#include <vector>

namespace faldrane::test {

// Deterministic bytes that differ from offset to offset and from seed to seed.
std::vector<uint8_t> patternBytes(size_t size, uint32_t seed);

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes);

} // namespace faldrane::test
