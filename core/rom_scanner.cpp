#include "core/rom_scanner.h"

#include <algorithm>
#include <system_error>

namespace faldrane {

unsigned defaultScanThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

RomScanner::RomScanner(std::vector<RomFileName> files, unsigned threads, const ArchiveReader* archives,
                       bool keepData)
    : m_files(std::move(files)), m_archives(archives), m_keepData(keepData), m_scans(m_files.size()),
      m_states(m_files.size(), State::Waiting) {
    threads = static_cast<unsigned>(std::min<size_t>(threads, m_files.size()));
    for (unsigned i = 0; i < threads; ++i) {
        try {
            m_threads.emplace_back(&RomScanner::work, this);
        } catch (const std::system_error&) {
            break; // the threads started (maybe none) and take() do the work
        }
    }
}

RomScanner::~RomScanner() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_taken.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void RomScanner::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (m_next < m_files.size() && m_states[m_next] != State::Waiting)
            ++m_next;
        if (m_stopping || m_next == m_files.size()) return;
        if (m_keepData && m_next >= m_takenUpTo + kKeptAhead) {
            // Woken when half the files ahead are taken, not at each take.
            ++m_roomWaiters;
            m_taken.wait(lock, [&] { return m_stopping || m_next < m_takenUpTo + kKeptAhead / 2; });
            --m_roomWaiters;
            continue;
        }
        size_t index = m_next++;
        m_states[index] = State::Scanning;
        lock.unlock();
        ScanResult scan;
        try {
            scan = scanRomFile(m_files[index].folder, m_files[index].fileName, m_archives, m_keepData);
        } catch (...) {
            // Out of memory, most likely: the file goes back to take(), which scans it in its
            // caller's thread, where the failure can be handled; this thread stops.
            lock.lock();
            m_states[index] = State::Waiting;
            if (m_awaited == index) m_scanned.notify_one();
            return;
        }
        lock.lock();
        m_scans[index] = std::move(scan);
        m_states[index] = State::Done;
        // Only the taker waits here, and only for one file: woken for that one alone.
        if (m_awaited == index) m_scanned.notify_one();
    }
}

ScanResult RomScanner::take(size_t index) {
    std::unique_lock lock(m_mutex);
    if (index >= m_files.size() || m_states[index] == State::Taken) return {};
    if (index >= m_takenUpTo) {
        m_takenUpTo = index + 1;
        if (m_roomWaiters > 0 && m_next < m_takenUpTo + kKeptAhead / 2) m_taken.notify_all();
    }
    m_awaited = index;
    m_scanned.wait(lock, [&] { return m_states[index] != State::Scanning; });
    m_awaited = kNone;
    if (m_states[index] == State::Waiting) {
        m_states[index] = State::Taken;
        lock.unlock();
        return scanRomFile(m_files[index].folder, m_files[index].fileName, m_archives, m_keepData);
    }
    m_states[index] = State::Taken;
    return std::move(m_scans[index]);
}

} // namespace faldrane
