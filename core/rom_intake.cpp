#include "core/rom_intake.h"

#include "core/file_io.h"
#include "core/rom_archive.h"
#include "core/rom_probe.h"
#include "core/utf8_path.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace faldrane {

namespace {

namespace fs = std::filesystem;

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return lowerAscii(c); });
    return out;
}

struct KnownExtension {
    std::string_view extension; // lower case, without the dot
    std::string_view kind;
    bool archive = false; // may hold games: named when a folder walk passes over it
};

// Files that lie beside ROMs in a collection and are something else.
constexpr KnownExtension kNotRoms[] = {
    {"txt", "text file"},
    {"nfo", "text file"},
    {"diz", "text file"},
    {"md", "text file"},
    {"htm", "text file"},
    {"html", "text file"},
    {"xml", "text file"},
    {"json", "text file"},
    {"ini", "text file"},
    {"cfg", "text file"},
    {"log", "text file"},
    {"csv", "text file"},
    {"png", "picture"},
    {"jpg", "picture"},
    {"jpeg", "picture"},
    {"gif", "picture"},
    {"bmp", "picture"},
    {"webp", "picture"},
    {"tif", "picture"},
    {"tiff", "picture"},
    {"ico", "picture"},
    {"pdf", "document"},
    {"doc", "document"},
    {"docx", "document"},
    {"odt", "document"},
    {"rtf", "document"},
    {"srm", "save file"},
    {"sav", "save file"},
    {"zst", "save state"},
    {"frz", "save state"},
    {"ips", "patch"},
    {"bps", "patch"},
    {"ups", "patch"},
    {"xdelta", "patch"},
    {"sfv", "checksum file"},
    {"md5", "checksum file"},
    {"sha1", "checksum file"},
    {"7z", "7-Zip archive", true},
    {"rar", "RAR archive", true},
    {"gz", "gzip file", true},
    {"tar", "tar archive", true},
    {"xz", "xz file", true},
    {"bz2", "bzip2 file", true},
    {"mp3", "sound file"},
    {"ogg", "sound file"},
    {"wav", "sound file"},
    {"flac", "sound file"},
    {"spc", "sound file"},
    {"mp4", "video"},
    {"avi", "video"},
    {"mkv", "video"},
    {"exe", "program"},
    {"dll", "program"},
    {"gba", "GBA cartridge image"},
    {"db", "database"},
    {"ds_store", "folder settings"},
    // Archives are opened where an archive reader is at hand (expandRomPaths); an archive
    // inside an archive, or one where there is no reader, is not a ROM.
    {"zip", "zip archive", true},
};

// Orders paths by their components, each compared with letters folded to lower case; paths
// that differ only in case keep a fixed order by their bytes.
bool namesBefore(const fs::path& a, const fs::path& b) {
    auto folded = [](const fs::path& p) {
        std::vector<std::string> parts;
        for (const fs::path& part : p)
            parts.push_back(lowerAscii(utf8FromPath(part)));
        return parts;
    };
    std::vector<std::string> fa = folded(a), fb = folded(b);
    if (fa != fb) return fa < fb;
    return a.native() < b.native();
}

// The kind of archive a file name says it is, when it is one that may hold games.
std::optional<std::string_view> archiveKind(std::string_view fileName) {
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string extension = lowerAscii(fileName.substr(dot + 1));
    for (const KnownExtension& known : kNotRoms)
        if (known.archive && known.extension == extension) return known.kind;
    return std::nullopt;
}

// The ROM files under folder, recursively (links to folders are not followed); a folder or an
// entry that cannot be read is named in failures, an archive of a kind that is not read in
// archivesPassed.
void walkFolder(const fs::path& folder, const ArchiveReader* archives, std::vector<fs::path>& files,
                std::vector<std::string>& failures,
                std::vector<std::pair<fs::path, std::string_view>>& archivesPassed) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        const fs::file_status linkStatus = it->symlink_status(typeError);
        if (!typeError && fs::is_directory(linkStatus)) {
            walkFolder(it->path(), archives, files, failures, archivesPassed);
            continue;
        }
        const bool regular = !typeError && it->is_regular_file(typeError);
        const uint64_t size = regular ? it->file_size(typeError) : 0;
        if (typeError) {
            // A broken link is no file, as it is no file on its own either.
            if (!fs::is_symlink(linkStatus) || typeError != std::errc::no_such_file_or_directory)
                failures.push_back(utf8FromPath(it->path()) + ": can't read it: " + typeError.message());
            continue;
        }
        if (!regular) continue;
        const std::string name = utf8FromPath(it->path().filename());
        if (notRomReason(name, size) && !(archives && archives->isArchiveName(name))) {
            if (std::optional<std::string_view> kind = archiveKind(name))
                archivesPassed.emplace_back(it->path(), *kind);
            continue;
        }
        files.push_back(it->path());
    }
    if (ec) failures.push_back(utf8FromPath(folder) + ": can't read this folder: " + ec.message());
}

void addFolder(const fs::path& folder, std::vector<std::string>& out, const ArchiveReader* archives,
               std::vector<std::string>& failures, std::vector<LeftOutFile>* leftOut) {
    std::vector<fs::path> files;
    std::vector<std::pair<fs::path, std::string_view>> archivesPassed;
    walkFolder(folder, archives, files, failures, archivesPassed);
    auto inNameOrder = [&folder](const fs::path& a, const fs::path& b) {
        return namesBefore(a.lexically_relative(folder), b.lexically_relative(folder));
    };
    std::sort(files.begin(), files.end(), inNameOrder);
    for (const fs::path& file : files)
        out.push_back(utf8FromPath(file));
    if (!leftOut) return;
    std::sort(archivesPassed.begin(), archivesPassed.end(),
              [&](const auto& a, const auto& b) { return inNameOrder(a.first, b.first); });
    for (const auto& [path, kind] : archivesPassed)
        leftOut->push_back({utf8FromPath(path), kind});
}

// The ROMs inside an archive, in its order; nothing, and why, for one that cannot be read.
void addArchive(const std::string& path, const ArchiveReader& archives, std::vector<std::string>& out,
                std::vector<std::string>* failures) {
    std::string error;
    std::optional<std::vector<ArchiveMember>> members = archives.members(path, error);
    if (!members) {
        if (failures) failures->push_back(error);
        return;
    }
    for (const ArchiveMember& member : *members) {
        std::string_view name = member.name;
        name = name.substr(name.find_last_of('/') + 1);
        if (!notRomReason(name, member.size)) out.push_back(memberPath(path, member.name));
    }
}

// The extension of a split ROM's part: one to three digits ("game.1", "game.078").
bool numberedExtension(std::string_view path) {
    size_t dot = path.find_last_of('.');
    size_t separator = path.find_last_of("/\\");
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return false;
    std::string_view extension = path.substr(dot + 1);
    return !extension.empty() && extension.size() <= 3 &&
           std::all_of(extension.begin(), extension.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Moves the parts of split ROMs out of paths: two or more with one folder and stem and numbered
// extensions. A single "game.1" stays a game.
void takeOutSplitParts(std::vector<std::string>& paths, std::vector<LeftOutFile>* leftOut) {
    std::map<std::string, size_t> parts; // folder and stem, folded, and how many have it
    auto stemOf = [](const std::string& path) { return lowerAscii(path.substr(0, path.find_last_of('.'))); };
    for (const std::string& path : paths)
        if (numberedExtension(path)) ++parts[stemOf(path)];
    if (parts.empty()) return;
    std::vector<std::string> kept;
    kept.reserve(paths.size());
    for (std::string& path : paths) {
        if (numberedExtension(path) && parts[stemOf(path)] >= 2) {
            if (leftOut) leftOut->push_back({std::move(path), "part of a split ROM"});
        } else {
            kept.push_back(std::move(path));
        }
    }
    paths = std::move(kept);
}

} // namespace

std::optional<std::string_view> notRomReason(std::string_view fileName, uint64_t fileSize) {
    size_t dot = fileName.find_last_of('.');
    if (dot != std::string_view::npos) {
        std::string extension = lowerAscii(fileName.substr(dot + 1));
        for (const KnownExtension& known : kNotRoms)
            if (known.extension == extension) return known.kind;
    }
    if (fileSize == 0) return "empty file";
    if (romSizeFor(fileSize) == 0) return "nothing behind its copier header";
    return std::nullopt;
}

bool hasRomName(std::string_view fileName) {
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    const std::string extension = lowerAscii(fileName.substr(dot + 1));
    return std::find(std::begin(kRomExtensions), std::end(kRomExtensions), extension) !=
           std::end(kRomExtensions);
}

std::optional<std::string_view> notRomFileReason(const std::string& path) {
    std::error_code ec;
    const fs::path file = pathFromUtf8(path);
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    uint64_t size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    return notRomReason(utf8FromPath(file.filename()), size);
}

bool isArchiveFile(const std::string& path, const ArchiveReader& archives) {
    std::optional<std::pair<std::string, std::string>> parts = splitPath(path);
    if (!archives.isArchiveName(parts ? parts->second : path)) return false;
    std::error_code ec;
    return fs::is_regular_file(pathFromUtf8(path), ec);
}

std::vector<std::string> expandRomPaths(const std::vector<std::string>& paths, const ArchiveReader* archives,
                                        std::vector<std::string>* failures,
                                        std::vector<LeftOutFile>* leftOut) {
    std::vector<std::string> files, unread;
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::path folder = pathFromUtf8(path);
        if (fs::is_directory(folder, ec))
            addFolder(folder, files, archives, unread, leftOut);
        else
            files.push_back(path);
    }
    if (failures) failures->insert(failures->end(), unread.begin(), unread.end());
    std::vector<std::string> out;
    if (archives) {
        for (std::string& file : files) {
            if (isArchiveFile(file, *archives))
                addArchive(file, *archives, out, failures);
            else
                out.push_back(std::move(file));
        }
    } else {
        out = std::move(files);
    }
    takeOutSplitParts(out, leftOut);
    return out;
}

} // namespace faldrane
