/*
 * Gives benchmarks a scratch folder path settled once per process, and byte buffers that the same
 * size and seed reproduce exactly.
 */
#include "bench_files.h"

#include <cstdlib>
#include <filesystem>
#include <random>

namespace faldrane::bench {

const std::string& scratchFolder() {
    // Runs once even with concurrent first callers, so later changes to the environment variable
    // are ignored; if it throws, the next call tries again.
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        fs::path base;
        if (const char* env = std::getenv("FALDRANE_BENCH_DIR"); env && *env)
            base = env;
        else if (std::error_code ec; fs::is_directory("/dev/shm", ec))
            base = "/dev/shm";
        else
            base = fs::temp_directory_path();
        fs::path dir = base / "faldrane-bench";
        fs::create_directories(dir);
        return dir.string();
    }();
    return folder;
}

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    std::mt19937_64 gen(seed);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t v = gen();
        for (int k = 0; k < 8; ++k)
            bytes[i + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    // Each leftover byte keeps the low byte of its own draw: size 11 takes one draw for bytes 0 to
    // 7, then three more.
    for (; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(gen());
    return bytes;
}

} // namespace faldrane::bench
