// A limit on the process's address space for a scope, so that the next large allocation fails
// as it does when memory runs out. Not in force under the sanitizers, whose run-time reserves
// vast address ranges and ends the process on a failed allocation.
#pragma once

#ifndef _WIN32
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace faldrane::test {

class MemoryLimit {
  public:
    // Allows headroom bytes of address space beyond what the process has mapped now.
    explicit MemoryLimit(rlim_t headroom) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        std::ifstream statm("/proc/self/statm");
        unsigned long long pages = 0;
        if (!(statm >> pages) || ::getrlimit(RLIMIT_AS, &m_old) != 0) return;
        struct rlimit limited = m_old;
        limited.rlim_cur =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom;
        if (::setrlimit(RLIMIT_AS, &limited) != 0) return;
        // An emulator (qemu-user) accepts the limit but maps the guest's memory in a reserve of
        // its own: the limit holds only where an allocation beyond it really fails.
        void* probe = std::malloc(static_cast<size_t>(headroom) * 2);
        m_ok = probe == nullptr;
        std::free(probe);
        if (!m_ok) ::setrlimit(RLIMIT_AS, &m_old);
#else
        (void)headroom;
#endif
    }
    ~MemoryLimit() {
        if (m_ok) ::setrlimit(RLIMIT_AS, &m_old);
    }
    MemoryLimit(const MemoryLimit&) = delete;
    MemoryLimit& operator=(const MemoryLimit&) = delete;

    // Whether the limit is in force.
    bool ok() const {
        return m_ok;
    }

  private:
    struct rlimit m_old {};
    bool m_ok = false;
};

} // namespace faldrane::test
#endif
