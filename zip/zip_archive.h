// Reading the files inside a zip archive: the members in the archive's order and the bytes of
// each, unpacked. Only stored and deflated members of unencrypted archives are read.
#pragma once

#include "core/rom_archive.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace faldrane {

class ZipArchive {
  public:
    // Opens the archive and reads its directory. A file that is no zip archive or whose
    // directory is damaged, an archive with an encrypted member or one packed by a method
    // other than storing and deflating, and one with a member whose name is no plain name
    // inside it (memberNameProblem) or with two members of one name give no archive, and why in
    // `error`.
    static std::unique_ptr<ZipArchive> open(const std::string& path, FileError& error);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& path() const { return m_path; }
    // The files of the archive in its order; folder entries are left out.
    const std::vector<ArchiveMember>& members() const { return m_members; }

    // The place of the member of that name in members().
    std::optional<size_t> find(std::string_view name) const;

    // The unpacked bytes of members()[index]; an error when they cannot be unpacked or do not
    // match the archive's CRC-32 or size, with why in `error`. Members larger than maxSize are
    // refused unread.
    std::optional<std::vector<uint8_t>> read(size_t index, uint64_t maxSize, FileError& error);

  private:
    struct Place {
        uint64_t directoryOffset, entryNumber;
    };
    ZipArchive(std::string path, void* handle) : m_path(std::move(path)), m_handle(handle) {}

    std::string m_path;
    void* m_handle; // minizip's unzFile; none for an archive without members
    std::vector<ArchiveMember> m_members;
    std::vector<Place> m_places;
    std::unordered_map<std::string, size_t> m_index; // member name -> place in m_members
};

// Whether a file name says zip archive: ".zip" in any case.
bool isZipName(std::string_view fileName);

// The archive reader over ZipArchive that the front ends hand to core. While it is held
// (ArchiveHold), the archives it reads stay open, the last few used, so that a command opens
// each archive and reads its directory once however many members it reads; otherwise each call
// opens the archive and closes it again, and nothing is kept open between commands.
class ZipReader : public ArchiveReader {
  public:
    ZipReader();
    ~ZipReader() override;
    bool isArchiveName(std::string_view fileName) const override { return isZipName(fileName); }
    std::optional<std::vector<ArchiveMember>> members(const std::string& archivePath,
                                                      FileError& error) const override;
    std::optional<uint64_t> memberSize(const std::string& archivePath,
                                       std::string_view member) const override;
    std::optional<std::vector<uint8_t>> read(const std::string& archivePath, std::string_view member,
                                             uint64_t maxSize, FileError& error) const override;
    void hold() const override;
    void release() const override;

  private:
    struct Open;
    // Enough for a command that reads the archives of a folder one after the other, far below
    // the files a process may have open.
    static constexpr size_t kKeptOpen = 8;
    std::shared_ptr<Open> open(const std::string& path, FileError& error) const;

    mutable std::mutex m_mutex;
    mutable int m_holds = 0;
    mutable std::vector<std::pair<std::string, std::shared_ptr<Open>>> m_open; // most recent first
};

} // namespace faldrane
