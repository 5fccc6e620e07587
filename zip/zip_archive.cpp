#include "zip/zip_archive.h"

#include <unzip.h>

#include <algorithm>
#include <unordered_set>

namespace faldrane {

namespace {

constexpr uint16_t kFlagEncrypted = 1;
constexpr uLong kMethodStored = 0;

ZipError errorOf(const std::string& path, const std::string& what) {
    return {path + ": " + what};
}

} // namespace

std::unique_ptr<ZipArchive> ZipArchive::open(const std::string& path, ZipError& error) {
    unzFile handle = unzOpen64(path.c_str());
    if (!handle) {
        error = errorOf(path, "not a zip archive, or a damaged one");
        return nullptr;
    }
    std::unique_ptr<ZipArchive> archive(new ZipArchive(path, handle));
    std::unordered_set<std::string> names;
    for (int at = unzGoToFirstFile(handle); at != UNZ_END_OF_LIST_OF_FILE; at = unzGoToNextFile(handle)) {
        unz_file_info64 info{};
        char name[1024];
        if (at != UNZ_OK ||
            unzGetCurrentFileInfo64(handle, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
            error = errorOf(path, "a damaged zip archive");
            return nullptr;
        }
        std::string memberName(name, std::min<size_t>(info.size_filename, sizeof name - 1));
        if (info.flag & kFlagEncrypted) {
            error =
                errorOf(path, "an encrypted zip archive (" + memberName + "), which Faldrane cannot read");
            return nullptr;
        }
        if (info.compression_method != kMethodStored && info.compression_method != Z_DEFLATED) {
            error = errorOf(path, "a zip archive packed by a method Faldrane cannot read (method " +
                                      std::to_string(info.compression_method) + ", " + memberName + ")");
            return nullptr;
        }
        if (std::optional<std::string_view> problem = memberNameProblem(memberName)) {
            error = errorOf(path, "a zip archive with a member named \"" + memberName + "\" (" +
                                      std::string(*problem) + "), which could name a file outside it");
            return nullptr;
        }
        if (memberName.back() == '/') continue; // a folder
        if (!names.insert(memberName).second) {
            error = errorOf(path, "a zip archive with two members named \"" + memberName +
                                      "\", which Faldrane cannot tell apart");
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
    unzClose(m_handle);
}

std::optional<std::vector<uint8_t>> ZipArchive::read(size_t index, uint64_t maxSize, ZipError& error) {
    const ZipMember& member = m_members.at(index);
    const std::string what = m_path + ": " + member.name;
    if (member.size > maxSize) {
        error = {what + ": too large (" + std::to_string(member.size) + " bytes)"};
        return std::nullopt;
    }
    unz64_file_pos place{m_places[index].directoryOffset, m_places[index].entryNumber};
    if (unzGoToFilePos64(m_handle, &place) != UNZ_OK || unzOpenCurrentFile(m_handle) != UNZ_OK) {
        error = {what + ": damaged, cannot be unpacked"};
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(member.size));
    size_t got = 0;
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
        error = {what + ": damaged, cannot be unpacked"};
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

std::optional<std::vector<ArchiveMember>> ZipReader::members(const std::string& archivePath,
                                                             std::string& error) const {
    ZipError failure;
    std::unique_ptr<ZipArchive> archive = ZipArchive::open(archivePath, failure);
    if (!archive) {
        error = failure.message;
        return std::nullopt;
    }
    std::vector<ArchiveMember> members;
    for (const ZipMember& member : archive->members())
        members.push_back({member.name, member.size});
    return members;
}

std::optional<std::vector<uint8_t>> ZipReader::read(const std::string& archivePath, std::string_view member,
                                                    uint64_t maxSize, std::string& error) const {
    ZipError failure;
    std::unique_ptr<ZipArchive> archive = ZipArchive::open(archivePath, failure);
    if (archive) {
        const std::vector<ZipMember>& members = archive->members();
        for (size_t index = 0; index < members.size(); ++index)
            if (members[index].name == member) {
                if (std::optional<std::vector<uint8_t>> bytes = archive->read(index, maxSize, failure))
                    return bytes;
                break;
            }
        if (failure.message.empty())
            failure.message = archivePath + ": no " + std::string(member) + " inside";
    }
    error = failure.message;
    return std::nullopt;
}

} // namespace faldrane
