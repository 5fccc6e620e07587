// Helpers shared by the fuzz targets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace faldrane::fuzz {

// A folder of this process's own for scratch files (in /dev/shm when there is one), made once.
const std::string& scratchFolder();

// Writes bytes to folder/name, replacing the file; false when that fails.
bool writeFile(const std::string& path, std::span<const uint8_t> bytes);

// Stops the process with a message: a broken invariant counts as a crash for the fuzzer.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

// Splits an input at its first N - 1 NUL bytes into N parts (missing parts empty).
template <size_t N> std::array<std::string_view, N> splitAtNul(std::span<const uint8_t> data) {
    std::array<std::string_view, N> parts{};
    std::string_view rest(reinterpret_cast<const char*>(data.data()), data.size());
    for (size_t i = 0; i + 1 < N; ++i) {
        size_t nul = rest.find('\0');
        if (nul == std::string_view::npos) {
            parts[i] = rest;
            return parts;
        }
        parts[i] = rest.substr(0, nul);
        rest.remove_prefix(nul + 1);
    }
    parts[N - 1] = rest;
    return parts;
}

} // namespace faldrane::fuzz
