// Running the built faldrane-cli from a test: in a folder, with limits, as another user, on a
// terminal. POSIX only.
#pragma once

#include "support/unprivileged.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace faldrane::test {

struct CliRun {
    int status = -1; // the exit status when it exited, else -1
    int signal = 0;  // the signal that ended it, else 0
    std::string out; // what it wrote to standard output (unless it went elsewhere)
    std::string err; // what it wrote to standard error
    bool exitedWith(int code) const { return signal == 0 && status == code; }
};

struct RunOptions {
    std::optional<uint64_t> fileSizeLimit{}; // RLIMIT_FSIZE; SIGXFSZ is ignored, so writes fail with EFBIG
    std::optional<uint64_t> addressSpaceLimit{}; // RLIMIT_AS: allocations beyond it fail
    std::optional<uid_t> user{};                 // runs as this user and group id (needs the superuser)
    int standardOutput = -1;                     // a descriptor for standard output, else it is kept in out
    unsigned timeoutSeconds = 0;                 // when not 0, SIGALRM ends a run that takes longer
};

// Runs faldrane-cli with args in folder (its current folder) and waits for it.
CliRun runCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
              const RunOptions& options = {});
// Starts faldrane-cli without waiting (its output discarded); waitCli gives its result without
// the output.
pid_t startCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
               const RunOptions& options = {});
CliRun waitCli(pid_t pid);
// Runs it under a pseudo terminal (util-linux "script"), with what the terminal showed in out;
// status -1 when no such tool is there.
CliRun runCliOnTerminal(const std::filesystem::path& folder, const std::vector<std::string>& args);

} // namespace faldrane::test
