// Where the benchmarks put their scratch files, and small helpers to make them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace faldrane::bench {

// $FALDRANE_BENCH_DIR, else a tmpfs folder (/dev/shm) when there is one, else /tmp; the folder
// "faldrane-bench" inside it is created on first use.
const std::string& scratchFolder();

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed);

} // namespace faldrane::bench
