#include "fault_support.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faldrane::fault {

namespace {

pid_t spawn(const fs::path& cwd, const std::vector<std::string>& args, const RunOptions& options,
            const char* errorsPath) {
    std::vector<std::string> argv = {FALDRANE_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls from here to exec.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    int null = ::open("/dev/null", O_RDWR);
    int err = errorsPath ? ::open(errorsPath, O_WRONLY | O_CREAT | O_TRUNC, 0600) : null;
    if (null < 0 || err < 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(options.standardOutput >= 0 ? options.standardOutput : null, 1);
    ::dup2(err, 2);
    if (options.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {static_cast<rlim_t>(*options.fileSizeLimit),
                               static_cast<rlim_t>(*options.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (options.addressSpaceLimit) {
        struct rlimit limit = {static_cast<rlim_t>(*options.addressSpaceLimit),
                               static_cast<rlim_t>(*options.addressSpaceLimit)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (options.user &&
        (::setgroups(0, nullptr) != 0 || ::setgid(*options.user) != 0 || ::setuid(*options.user) != 0))
        ::_exit(126);
    if (options.timeoutSeconds != 0) ::alarm(options.timeoutSeconds); // outlives the exec
    ::execv(raw[0], raw.data());
    ::_exit(127);
}

} // namespace

RunResult waitCli(pid_t pid) {
    RunResult result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

RunResult runCli(const fs::path& cwd, const std::vector<std::string>& args, const RunOptions& options) {
    TempFolder scratch;
    std::string errorsPath = (scratch / "stderr").string();
    RunResult result = waitCli(spawn(cwd, args, options, errorsPath.c_str()));
    if (auto bytes = readBytes(errorsPath)) result.errors.assign(bytes->begin(), bytes->end());
    return result;
}

pid_t startCli(const fs::path& cwd, const std::vector<std::string>& args, const RunOptions& options) {
    return spawn(cwd, args, options, nullptr);
}

std::vector<uint8_t> randomBytes(size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(gen());
    return bytes;
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
}

void writeText(const fs::path& path, const std::string& text) {
    writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::optional<std::vector<uint8_t>> readBytes(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace faldrane::fault
