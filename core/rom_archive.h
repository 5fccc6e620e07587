// ROM files inside archives. core reads them through an ArchiveReader that the front ends pass
// in (zip/ gives one over minizip), so that core itself needs no archive library.
//
// A ROM inside an archive is named as if the archive were a folder: the archive's path, the
// platform's separator and the member's name, its folders joined by that separator too
// ("/roms/set.zip/Game.smc", "C:\roms\set.zip\Game.smc"). No file on disk can have such a path,
// since the archive itself is a regular file and not a folder.
#pragma once

#include "file_error.h"
#include "rom_probe.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane {

struct ArchiveMember {
    std::string name;  // as the archive names it, folders joined by '/'
    uint64_t size = 0; // unpacked
};

// Reads archives; safe to use from several threads at once. An archive in which a member's
// name is no plain name inside it (memberNameProblem), or two members share a name, cannot be
// read: such a name could lead a path that names the member to another file, or to another
// member.
class ArchiveReader {
  public:
    virtual ~ArchiveReader() = default;
    // Whether a file of this name is an archive that this reader reads.
    virtual bool isArchiveName(std::string_view fileName) const = 0;
    // The archive's files in its order. An archive that is damaged, encrypted or packed in a way
    // the reader cannot unpack gives nothing, and why in `error`, which names the archive.
    virtual std::optional<std::vector<ArchiveMember>> members(const std::string& archivePath,
                                                              FileError& error) const = 0;
    // The unpacked size of one member as the archive's directory gives it, without unpacking
    // anything; nothing when the archive or the member cannot be read.
    virtual std::optional<uint64_t> memberSize(const std::string& archivePath,
                                               std::string_view member) const = 0;
    // The unpacked bytes of one member; members larger than maxSize are refused unread. A
    // failure names the archive, its reason the member ("Game.smc: damaged, cannot be unpacked").
    virtual std::optional<std::vector<uint8_t>> read(const std::string& archivePath, std::string_view member,
                                                     uint64_t maxSize, FileError& error) const = 0;
    // Between a hold and its release (ArchiveHold) the reader may keep archives open, so that
    // one command opens each archive once; after the last release it keeps none.
    virtual void hold() const = 0;
    virtual void release() const = 0;
};

// Holds a reader (none: nothing) for the life of one command that reads archives.
class ArchiveHold {
  public:
    explicit ArchiveHold(const ArchiveReader* reader) : m_reader(reader) {
        if (m_reader) m_reader->hold();
    }
    ~ArchiveHold() {
        if (m_reader) m_reader->release();
    }
    ArchiveHold(const ArchiveHold&) = delete;
    ArchiveHold& operator=(const ArchiveHold&) = delete;

  private:
    const ArchiveReader* m_reader;
};

// Where a ROM inside an archive lies.
struct MemberPlace {
    std::string archivePath;
    std::string member; // folders joined by '/'
};

// Why a member's name names no file inside its archive: an empty name, an absolute one
// ("/etc/passwd"), a drive letter ("C:x"), a backslash (which the zip format never uses and
// Windows takes as a separator) or a ".." folder. Nothing for a plain name.
std::optional<std::string_view> memberNameProblem(std::string_view name);

// The path that names a member (above).
std::string memberPath(std::string_view archivePath, std::string_view member);

// The archive and member a path names: the first of its folders that is a regular file the
// reader takes as an archive, and the rest, exactly as written (a member's name is never
// resolved against the disk). Nothing for a path without such a folder: only such a path is
// a file on the disk.
std::optional<MemberPlace> findMemberPlace(std::string_view path, const ArchiveReader& reader);

// Where the ROM of an entry for an archive member lies (entry.member not empty).
MemberPlace memberPlaceOf(const GameEntry& entry);

// The largest member read: more than any image can hold.
constexpr uint64_t kMaxMemberSize = uint64_t{64} << 20;

// The scan of a ROM inside an archive, as scanRomFile gives it for a ROM file: the entry in the
// archive's folder, named "archive name, separator, member" with `member` set; its copier header,
// romSize, CRC-32 and probe flags from the unpacked bytes, which it keeps. Nothing, and why in
// `error`, when the member cannot be read.
std::optional<RomScan> scanArchiveMember(const MemberPlace& place, const ArchiveReader& reader,
                                         FileError& error);

} // namespace faldrane
