#include "support/run_cli.h"

#include "support/test_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace faldrane::test {

namespace {

// The program as another user can start it: the build tree may lie in a folder only its owner
// may enter (a checkout in a private temporary folder), so such runs start a copy of the program
// in a folder of the system's temporary one, made once and removed when the tests end.
std::string programFor(const RunOptions& options) {
    if (!options.user) return FALDRANE_CLI_PROGRAM;
    static const std::string copy = [] {
        namespace fs = std::filesystem;
        static fs::path folder = fs::temp_directory_path() / ("faldrane-cli-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms(0755));
        const fs::path program = folder / "faldrane-cli";
        fs::copy_file(FALDRANE_CLI_PROGRAM, program, fs::copy_options::overwrite_existing);
        fs::permissions(program, fs::perms(0755));
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
        return program.string();
    }();
    return copy;
}

// Starts the program; standard output and error go to the files named (none: /dev/null).
pid_t spawn(const std::filesystem::path& folder, const std::vector<std::string>& args,
            const RunOptions& options, const char* outPath, const char* errPath) {
    std::vector<std::string> argv = {programFor(options)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    const std::string where = folder.string();
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls from here to exec.
    if (::chdir(where.c_str()) != 0) ::_exit(126);
    const int null = ::open("/dev/null", O_RDWR);
    const int out = options.standardOutput >= 0 ? options.standardOutput
                    : outPath                   ? ::open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                                : null;
    const int err = errPath ? ::open(errPath, O_WRONLY | O_CREAT | O_TRUNC, 0600) : null;
    if (null < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(out, 1);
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

std::string shellQuoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

CliRun waitCli(pid_t pid) {
    CliRun result;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

CliRun runCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
              const RunOptions& options) {
    TempFolder streams("streams");
    const std::string out = streams.file("out"), err = streams.file("err");
    CliRun result = waitCli(spawn(folder, args, options, out.c_str(), err.c_str()));
    result.out = readFileText(out);
    result.err = readFileText(err);
    return result;
}

pid_t startCli(const std::filesystem::path& folder, const std::vector<std::string>& args,
               const RunOptions& options) {
    return spawn(folder, args, options, nullptr, nullptr);
}

CliRun runCliOnTerminal(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    CliRun result;
    if (std::system("command -v script >/dev/null 2>&1") != 0) return result;
    TempFolder streams("streams");
    const std::string out = streams.file("tty");
    std::string command = "cd " + shellQuoted(folder.string()) + " && " + shellQuoted(FALDRANE_CLI_PROGRAM);
    for (const std::string& arg : args)
        command += ' ' + shellQuoted(arg);
    // script gives the program a terminal on all three streams and copies what it shows.
    const int raw = std::system(
        ("script -qec " + shellQuoted(command) + " /dev/null >" + shellQuoted(out) + " 2>&1 </dev/null")
            .c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = readFileText(out);
    return result;
}

} // namespace faldrane::test
