/*
 * Gives fuzz targets a scratch folder named after the process id, plain file writing, and an abort
 * on broken invariants.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace faldrane::fuzz {

const std::string& scratchFolder() {
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path dir = base / ("faldrane-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Left behind only when the process dies; a normal exit removes it.
        static const std::string keep = dir.string();
        // The lambda captures nothing, as atexit takes a plain function; registered after keep is
        // built, it runs before keep is destroyed.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(keep, ignored);
        });
        return dir.string();
    }();
    return folder;
}

bool writeFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace faldrane::fuzz
