// The temporary files the safe writer (core/atomic_file.h) writes beside its targets: their
// names, the table of those alive in this process, which the handlers of ending signals
// remove, and the removal of those that killed processes left behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <csignal>
#endif

namespace faldrane {

// The names of a target's temporary files: ".fd" + a hash of the target's name + "-" +
// process id + "-" + counter + ".tmp", in the target's folder. At most 35 characters whatever
// the target's name, hidden on POSIX, and enough for the next writer of the same target to
// find the files of processes that are gone.
class TemporaryNames {
  public:
    explicit TemporaryNames(const std::string& targetPath);
    // A name no other writer of this process uses.
    std::string next() const;
    // Removes the temporary files of this target that processes now gone left behind.
    void removeAbandoned() const;

  private:
    std::string prefix() const;
    unsigned long ownerOf(const std::string& name) const; // 0 for a name of no temporary file

    std::string m_folder; // "" or the folder with its separator
    uint32_t m_hash;
};

// Deletes a file, failure or not: the clean-up of a temporary file.
void removeFile(const std::string& path);

// Puts path into this process's table of live temporary files before the file is created, so
// that no moment is left in which an ending signal would leave it; the first entry sets up the
// handlers. Returns its slot, or -1 when the table is full or the path too long (the file is
// then still removed by its owner and, after a crash, by the next writer).
int registerLiveTemporary(const std::string& path);
// Takes the slot out of the table and sets it to -1.
void unregisterLiveTemporary(int& slot);

// Removes the temporary file of every AtomicFile of this process that is still open; safe to
// call from a signal handler. The handlers for SIGINT, SIGTERM and SIGHUP (on Windows the
// console's Ctrl-C, Ctrl-Break and close events) call it; they are set up by the first
// temporary file, and only where the signal's action is still the default.
void removeLiveTemporaryFiles();

// Removes the temporary files that writers of targetPath left behind when they were killed
// outright (their process is gone). Opening an AtomicFile does it too; a save that finds
// nothing to write calls this instead.
void removeAbandonedTemporaryFiles(const std::string& targetPath);

#ifndef _WIN32
// Holds the ending signals back for its lifetime, so that two renames happen both or neither.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t m_old;
};
#endif

} // namespace faldrane
