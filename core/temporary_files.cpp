/*
 * Names temporary files after the file they stand in for and sees that they do not outlive their
 * process. While a file is registered, its path sits in a fixed table that the handlers of ending
 * signals walk to delete it. What a process leaves behind all the same is found by a later one:
 * the name carries a hash of the target's name and the process id of its maker.
 */
#include "core/temporary_files.h"

#include "core/process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef _WIN32
#include "core/windows_api.h"
#else
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>
#endif

namespace faldrane {

void removeFile(const std::string& path) {
#ifdef _WIN32
    DeleteFileA(path.c_str());
#else
    ::unlink(path.c_str());
#endif
}

namespace {

// ---- The temporary files alive in this process, for the handlers of ending signals ----
// A fixed table, so that a signal handler can walk it without allocating or locking.

constexpr int kLiveSlots = 64;
constexpr size_t kLivePathMax = 4096;

// A slot goes from 0 to 1 to 2 and back to 0; the path may be read only in state 2.
struct LiveSlot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 holds a live path
    char path[kLivePathMax];
};
LiveSlot g_live[kLiveSlots];

#ifdef _WIN32

// Windows calls this on a thread of its own, so other threads may be changing the table meanwhile.
BOOL WINAPI onConsoleControl(DWORD) {
    removeLiveTemporaryFiles();
    return FALSE; // the default handler then ends the process with its usual status
}

void installEndingHandlers() {
    static std::once_flag once;
    std::call_once(once, [] { SetConsoleCtrlHandler(onConsoleControl, TRUE); });
}

#else

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onEndingSignal(int signal) {
    removeLiveTemporaryFiles();
    // SA_RESETHAND has put back the default action and SA_NODEFER leaves the signal unblocked,
    // so this ends the process by the signal, with the status 128 + signal that callers expect.
    ::raise(signal);
}

void installEndingHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : kEndingSignals) {
            // Queried before anything is set: under nohup, for example, SIGHUP is already ignored
            // and stays so.
            struct sigaction old = {};
            // A signal the program ignores or handles itself is left as it is.
            if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
                old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action = {};
            action.sa_handler = onEndingSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            ::sigaction(signal, &action, nullptr);
        }
    });
}

#endif

uint32_t nameHash(std::string_view name) {
    uint32_t hash = 2166136261u; // FNV-1a
    for (char c : name) {
#ifdef _WIN32
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a'); // names ignore case there
#endif
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return hash;
}

} // namespace

#ifndef _WIN32
// Blocks the ending signals for the calling thread; one that arrives for it waits until the
// destructor restores the old mask.
EndingSignalsHeld::EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndingSignals)
        sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &m_old);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
}
#endif

int registerLiveTemporary(const std::string& path) {
    // The terminating zero needs a place too, so 4095 bytes is the longest path taken.
    if (path.size() >= kLivePathMax) return -1;
    installEndingHandlers();
    for (int i = 0; i < kLiveSlots; ++i) {
        int expected = 0;
        // The exchange claims the slot for one thread; state 2 is set after the copy, so a handler
        // does not see half a path.
        if (g_live[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_live[i].path, path.c_str(), path.size() + 1);
            g_live[i].state.store(2);
            return i;
        }
    }
    return -1;
}

// Setting the caller's slot to -1 makes a second call harmless: it cannot free a slot that another
// file has taken since.
void unregisterLiveTemporary(int& slot) {
    if (slot >= 0) g_live[slot].state.store(0);
    slot = -1;
}

// Runs inside a signal handler, so it must keep to atomic loads and the delete call, without locks
// or allocation.
void removeLiveTemporaryFiles() {
    for (LiveSlot& slot : g_live) {
        if (slot.state.load() != 2) continue;
#ifdef _WIN32
        DeleteFileA(slot.path);
#else
        ::unlink(slot.path);
#endif
    }
}

TemporaryNames::TemporaryNames(const std::string& path) {
#ifdef _WIN32
    size_t at = path.find_last_of("\\/");
#else
    size_t at = path.rfind('/');
#endif
    // The folder keeps its separator: "saves/a.srm" gives "saves/", and a bare name gives an empty
    // folder.
    m_folder = at == std::string::npos ? std::string() : path.substr(0, at + 1);
    m_hash = nameHash(at == std::string::npos ? std::string_view(path) : std::string_view(path).substr(at + 1));
}

std::string TemporaryNames::prefix() const {
    char text[16];
    std::snprintf(text, sizeof text, ".fd%08x-", static_cast<unsigned>(m_hash));
    return text;
}

// Gives, say, ".fd0123abcd-4711-a.tmp": hash, process id in decimal, counter in hex. The counter
// is shared by all objects, so two for the same target do not collide.
std::string TemporaryNames::next() const {
    static std::atomic<unsigned> counter{0};
    char text[48];
    std::snprintf(text, sizeof text, "%s%lu-%x.tmp", prefix().c_str(), processId(), counter.fetch_add(1));
    return m_folder + text;
}

unsigned long TemporaryNames::ownerOf(const std::string& name) const {
    const std::string head = prefix();
    if (name.size() <= head.size() + 4 || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
        return 0;
    const char* digits = name.c_str() + head.size();
    char* end = nullptr;
    unsigned long pid = std::strtoul(digits, &end, 10);
    // The number must end at a '-', as next() writes it; 0 means the name is not one of this
    // target's.
    return end != digits && *end == '-' ? pid : 0;
}

void TemporaryNames::removeAbandoned() const {
    // Names are gathered first, so that the folder is not changed while it is being read.
    std::vector<std::string> names;
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((m_folder + prefix() + "*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do
        names.emplace_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
#else
    DIR* dir = ::opendir(m_folder.empty() ? "." : m_folder.c_str());
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir))
        if (entry->d_name[0] == '.' && entry->d_name[1] == 'f') names.emplace_back(entry->d_name);
    ::closedir(dir);
#endif
    const unsigned long self = processId();
    for (const std::string& name : names) {
        unsigned long owner = ownerOf(name);
        // This process's own files may still be in use, as may those of another that has not
        // ended.
        if (owner != 0 && owner != self && processGone(owner)) removeFile(m_folder + name);
    }
}

void removeAbandonedTemporaryFiles(const std::string& targetPath) {
    TemporaryNames(targetPath).removeAbandoned();
}

} // namespace faldrane
