// Reading many ROM files at once: the CRC-32 and header probe of each file, on several threads,
// taken in list order so that the database still sees the files one after another.
#pragma once

#include "rom_probe.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace faldrane {

// One file to read: its folder text (shared by the files of one folder) and name.
struct RomFileName {
    std::shared_ptr<const std::string> folder;
    std::string fileName;
};

// The threads a scanner starts by default: one per processor, at most four (more only compete
// for the memory bus).
unsigned defaultScanThreads();

// Scans files in list order on background threads from construction on. take() hands each
// scan out once; a file no thread has started yet is scanned by the caller of take() itself, so
// with no threads (or none that could be started) every file is scanned there.
class RomScanner {
  public:
    // With an archive reader, files inside archives are read too (scanRomFile). With keepData,
    // the scans keep the bytes of small files, and the threads keep at most kKeptAhead scans
    // ahead of the files taken, so that the bytes held stay few.
    explicit RomScanner(std::vector<RomFileName> files, unsigned threads = defaultScanThreads(),
                        const ArchiveReader* archives = nullptr, bool keepData = false);
    ~RomScanner(); // lets the threads finish the files they are on, starts no more, joins them
    RomScanner(const RomScanner&) = delete;
    RomScanner& operator=(const RomScanner&) = delete;

    size_t size() const { return m_files.size(); }
    // The scan of files[index] (scanRomFile), waiting for it when it is under way; a second
    // take of the same file gives no scan. Called from one thread at a time.
    ScanResult take(size_t index);

    static constexpr size_t kKeptAhead = 16;

  private:
    enum class State : uint8_t { Waiting, Scanning, Done, Taken };
    void work();

    std::vector<RomFileName> m_files;
    const ArchiveReader* m_archives;
    bool m_keepData;
    std::vector<ScanResult> m_scans;
    std::vector<State> m_states;
    std::mutex m_mutex;
    std::condition_variable m_scanned;
    std::condition_variable m_taken; // a take made room for the threads to go on
    size_t m_next = 0;               // the first file a thread may still start
    size_t m_takenUpTo = 0;          // one past the last file taken
    static constexpr size_t kNone = SIZE_MAX;
    size_t m_awaited = kNone; // the file take() waits for
    unsigned m_roomWaiters = 0; // threads waiting for a take to make room
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace faldrane
