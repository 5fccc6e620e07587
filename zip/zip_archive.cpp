/*
 * Reads zip archives through minizip in two layers. ZipArchive::open walks the directory once,
 * gives up the whole archive at the first entry it cannot accept, and records the name, size and
 * directory position of each file, so that find and read need no second walk. ZipReader turns a
 * path into a shared open archive, taken from a short list while a hold is active, and looks the
 * member up by name. The directory data stays unchanged after opening and is read without a lock;
 * unpacking moves the handle's current file and so runs under the archive's own mutex.
 */
#include "zip/zip_archive.h"

#include "core/file_info.h"

#include <unzip.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace faldrane {

namespace {

constexpr uint16_t kFlagEncrypted = 1;
constexpr uLong kMethodStored = 0;

// Whether the file is a zip archive without members: its end record alone, which minizip
// does not find at the very start of a file.
bool isEmptyArchive(const std::string& path) {
    const InputFile file(path);
    uint8_t record[22];
    if (!file || file.size() < sizeof record || file.readAt(0, record, sizeof record) != sizeof record)
        return false;
    auto le16 = [&record](size_t at) { return record[at] | record[at + 1] << 8; };
    // Offsets 8 and 10 hold the two entry counts and offset 20 the length of the trailing comment,
    // which must account for the rest of the file: a 5-byte comment needs a file of exactly 27
    // bytes.
    return std::memcmp(record, "PK\x05\x06", 4) == 0 && le16(8) == 0 && le16(10) == 0 &&
           file.size() == sizeof record + le16(20);
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(const std::string& path, FileError& error) {
    unzFile handle = unzOpen64(path.c_str());
    if (!handle) {
        if (isEmptyArchive(path)) return std::unique_ptr<ZipArchive>(new ZipArchive(path, nullptr));
        error = FileError{path, "not a zip archive, or a damaged one"};
        return nullptr;
    }
    // From here the archive owns the handle, so each early return below closes it through the
    // destructor.
    std::unique_ptr<ZipArchive> archive(new ZipArchive(path, handle));
    // Only the end of the list stops the walk. Any other failure to step enters the body with `at`
    // not UNZ_OK and rejects the archive, so a broken directory is not taken for a short one.
    for (int at = unzGoToFirstFile(handle); at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(handle)) {
        unz_file_info64 info{};
        std::string memberName;
        bool listed = at == UNZ_OK &&
                      unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK;
        if (listed) {
            // The first call gave only the name's length. The extra byte takes the terminating
            // zero and is cut off again: "a.bin" is read into 6 bytes and kept as 5.
            memberName.resize(info.size_filename + 1);
            listed = unzGetCurrentFileInfo64(handle, &info, memberName.data(), memberName.size(), nullptr, 0,
                                             nullptr, 0) == UNZ_OK;
            memberName.resize(info.size_filename);
        }
        if (!listed) {
            error = FileError{path, "a damaged zip archive"};
            return nullptr;
        }
        if (info.flag & kFlagEncrypted) {
            error =
                FileError{path, "an encrypted zip archive (" + memberName + "), which Faldrane cannot read"};
            return nullptr;
        }
        if (info.compression_method != kMethodStored && info.compression_method != Z_DEFLATED) {
            error = FileError{path, "a zip archive packed by a method Faldrane cannot read (method " +
                                        std::to_string(info.compression_method) + ", " + memberName + ")"};
            return nullptr;
        }
        // Checked ahead of the folder test, so a folder entry with a bad name rejects the archive
        // too.
        if (std::optional<std::string_view> problem = memberNameProblem(memberName)) {
            error = FileError{path, "a zip archive with a member named \"" + memberName + "\" (" +
                                        std::string(*problem) + "), which could name a file outside it"};
            return nullptr;
        }
        if (memberName.back() == '/') continue; // a folder
        // The index is the member count before the push below, so the third file gets 2 however
        // many folders precede it. m_members and m_places must grow together, as read uses one
        // index for both.
        if (!archive->m_index.emplace(memberName, archive->m_members.size()).second) {
            error = FileError{path, "a zip archive with two members named \"" + memberName +
                                        "\", which Faldrane cannot tell apart"};
            return nullptr;
        }
        unz64_file_pos place{};
        unzGetFilePos64(handle, &place);
        archive->m_members.push_back({memberName, info.uncompressed_size});
        archive->m_places.push_back({place.pos_in_zip_directory, place.num_of_file});
    }
    return archive;
}

ZipArchive::~ZipArchive() {
    if (m_handle) unzClose(m_handle);
}

std::optional<size_t> ZipArchive::find(std::string_view name) const {
    auto it = m_index.find(std::string(name));
    if (it == m_index.end()) return std::nullopt;
    return it->second;
}

std::optional<std::vector<uint8_t>> ZipArchive::read(size_t index, uint64_t maxSize, FileError& error) {
    // at() throws on a bad index, which also keeps an archive without members from reaching
    // minizip with its null handle.
    const ArchiveMember& member = m_members.at(index);

    // Tested before the buffer is allocated, so maxSize bounds the memory taken; a member of
    // exactly maxSize passes.
    if (member.size > maxSize) {
        error = {m_path, member.name + ": too large (" + std::to_string(member.size) + " bytes)"};
        return std::nullopt;
    }
    unz64_file_pos place{m_places[index].directoryOffset, m_places[index].entryNumber};
    if (unzGoToFilePos64(m_handle, &place) != UNZ_OK || unzOpenCurrentFile(m_handle) != UNZ_OK) {
        error = {m_path, member.name + ": damaged, cannot be unpacked"};
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(member.size));
    size_t got = 0;
    // Starts above zero so that an empty member, which skips the loop, still goes through the end
    // check below. A 2.5 MiB member takes at least three reads; a return of 0 ends the loop early
    // and leaves `got` short.
    int n = 1;
    while (got < bytes.size() && n > 0) {
        unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - got, 1u << 20));
        n = unzReadCurrentFile(m_handle, bytes.data() + got, chunk);
        if (n > 0) got += static_cast<size_t>(n);
    }
    // Reading on past the stated size must find the end; closing checks the CRC-32 then.
    uint8_t extra;
    bool longer = n >= 0 && got == bytes.size() && unzReadCurrentFile(m_handle, &extra, 1) > 0;
    int closed = unzCloseCurrentFile(m_handle);
    if (n < 0 || got != bytes.size() || longer || closed != UNZ_OK) {
        error = {m_path, member.name + ": damaged, cannot be unpacked"};
        return std::nullopt;
    }
    return bytes;
}

bool isZipName(std::string_view fileName) {
    if (fileName.size() < 4) return false;
    std::string tail(fileName.substr(fileName.size() - 4));
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return tail == ".zip";
}

// An archive kept open while the reader is held, read by one thread at a time.
struct ZipReader::Open {
    std::mutex mutex;
    std::unique_ptr<ZipArchive> archive;
};

ZipReader::ZipReader() = default;
ZipReader::~ZipReader() = default;

void ZipReader::hold() const {
    std::lock_guard lock(m_mutex);
    ++m_holds;
}

void ZipReader::release() const {
    std::lock_guard lock(m_mutex);
    // Holds nest: after two holds the first release leaves the list alone. A release must match an
    // earlier hold, or the count would go to -1 and the next hold would only bring it to 0,
    // keeping nothing open.
    if (--m_holds == 0) m_open.clear(); // an archive still being read closes when its reader is done
}

std::shared_ptr<ZipReader::Open> ZipReader::open(const std::string& path, FileError& error) const {
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_open.begin(); it != m_open.end(); ++it)
            if (it->first == path) {
                // The most recently used comes first.
                std::rotate(m_open.begin(), it, it + 1);
                // The rotation has moved the entry away from `it`: with C found in A, B, C the
                // list is now C, A, B.
                return m_open.front().second;
            }
    }
    // Opened without m_mutex, so a slow file does not block other paths. Two threads that miss the
    // same path each get an archive of their own.
    auto opened = std::make_shared<Open>();
    opened->archive = ZipArchive::open(path, error);
    if (!opened->archive) return nullptr;
    std::lock_guard lock(m_mutex);
    // Without a hold the caller's pointer is the only owner, and the archive closes when the
    // caller drops it. With one, a ninth archive pushes out the least recently used.
    if (m_holds > 0) {
        m_open.insert(m_open.begin(), {path, opened});
        if (m_open.size() > kKeptOpen) m_open.pop_back();
    }
    return opened;
}

std::optional<std::vector<ArchiveMember>> ZipReader::members(const std::string& archivePath,
                                                             FileError& error) const {
    std::shared_ptr<Open> open = this->open(archivePath, error);
    if (!open) return std::nullopt;
    // Returns a copy, since `open` may be the last owner of the archive.
    return open->archive->members();
}

std::optional<uint64_t> ZipReader::memberSize(const std::string& archivePath, std::string_view member) const {
    FileError error;
    std::shared_ptr<Open> open = this->open(archivePath, error);
    std::optional<size_t> index = open ? open->archive->find(member) : std::nullopt;
    if (!index) return std::nullopt;
    return open->archive->members()[*index].size;
}

std::optional<std::vector<uint8_t>> ZipReader::read(const std::string& archivePath, std::string_view member,
                                                    uint64_t maxSize, FileError& error) const {
    std::shared_ptr<Open> open = this->open(archivePath, error);
    if (!open) return std::nullopt;
    std::optional<size_t> index = open->archive->find(member);
    if (!index) {
        error = {archivePath, "no " + std::string(member) + " inside"};
        return std::nullopt;
    }
    // Declared after `open`, so the mutex is unlocked before the pointer that may destroy it goes.
    std::lock_guard lock(open->mutex);
    return open->archive->read(*index, maxSize, error);
}

} // namespace faldrane
