// Running the real faldrane-cli under faults, and the files the fault tests make.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/test_files.h"

namespace faldrane::fault {

namespace fs = std::filesystem;
using faldrane::test::TempFolder;

struct RunResult {
    int exitCode = -1;  // when it exited
    int signal = 0;     // when a signal ended it
    std::string errors; // what it wrote to standard error
    bool exitedWith(int code) const { return signal == 0 && exitCode == code; }
};

struct RunOptions {
    std::optional<uint64_t> fileSizeLimit{}; // RLIMIT_FSIZE; SIGXFSZ is ignored, so writes fail with EFBIG
    std::optional<uint64_t> addressSpaceLimit{}; // RLIMIT_AS: allocations beyond it fail
    std::optional<uid_t> user{};                 // runs as this user and group id (needs the superuser)
    int standardOutput = -1;                     // a descriptor for standard output, else /dev/null
    unsigned timeoutSeconds = 0;                 // when not 0, SIGALRM ends a run that takes longer
};

// Runs faldrane-cli with args in folder cwd and waits for it.
RunResult runCli(const fs::path& cwd, const std::vector<std::string>& args, const RunOptions& options = {});
// Starts faldrane-cli without waiting (output discarded).
pid_t startCli(const fs::path& cwd, const std::vector<std::string>& args, const RunOptions& options = {});
// Waits for a started process; its result without the error text.
RunResult waitCli(pid_t pid);

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed);
void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes);
void writeText(const fs::path& path, const std::string& text);
// The file's bytes, or nullopt when it cannot be read as a regular file.
std::optional<std::vector<uint8_t>> readBytes(const fs::path& path);
// Names in a folder, sorted.
std::vector<std::string> listing(const fs::path& folder);

} // namespace faldrane::fault
