#include "app/intake.h"

#include "core/file_info.h"
#include "core/path_text.h"
#include "core/rom_archive.h"
#include "core/rom_probe.h"
#include "core/system_error.h"

#include <algorithm>
#include <map>

namespace faldrane {

namespace {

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

// The kind of archive a file name says it is, when it is one that may hold games.
std::optional<std::string_view> archiveKind(std::string_view fileName) {
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string extension = lowerAscii(fileName.substr(dot + 1));
    for (const KnownExtension& known : kNotRoms)
        if (known.archive && known.extension == extension) return known.kind;
    return std::nullopt;
}

// The names of a path below a folder, letters folded to lower case: the walk's order.
std::vector<std::string> foldedNames(std::string_view relative) {
    std::vector<std::string> names;
    for (size_t start = 0; start <= relative.size();) {
        size_t end = start;
        while (end < relative.size() && !isPathSeparator(relative[end]))
            ++end;
        names.push_back(lowerAscii(relative.substr(start, end - start)));
        start = end + 1;
    }
    return names;
}

// A file found in a folder: its path and size, and its path below the folder walked, folded;
// for an archive that no reader opens, its kind.
struct Found {
    IntakeRom rom;
    std::vector<std::string> order;
    std::string_view archiveKind;
};

// The ROM files under folder, recursively (links to folders are not followed); a folder or an
// entry that cannot be read is named in failures, an archive of a kind that is not read in
// passedOver.
void walkFolder(const std::string& folder, size_t top, const ArchiveReader* archives, std::vector<Found>& files,
                std::vector<Found>& passedOver, std::vector<std::string>& failures) {
    int error = 0;
    std::optional<std::vector<FolderEntry>> entries = listFolder(folder, error);
    if (!entries) {
        failures.push_back(folder + ": can't read this folder: " + errorText(error));
        return;
    }
    for (const FolderEntry& entry : *entries) {
        const std::string path = pathInFolder(folder, entry.name);
        switch (entry.info.kind) {
        case FileKind::Folder:
            if (!entry.link) walkFolder(path, top, archives, files, passedOver, failures);
            continue;
        case FileKind::Regular:
            break;
        case FileKind::Missing:
            // A broken link is no file, as it is no file on its own either.
            if (entry.link) continue;
            [[fallthrough]];
        case FileKind::Unknown:
            failures.push_back(path + ": can't read it: " + errorText(entry.info.error));
            continue;
        default:
            continue;
        }
        Found found{{path, entry.info.size, entry.info.id}, foldedNames(std::string_view(path).substr(top)), {}};
        if (notRomReason(entry.name, entry.info.size) && !(archives && archives->isArchiveName(entry.name))) {
            if (std::optional<std::string_view> kind = archiveKind(entry.name)) {
                found.archiveKind = *kind;
                passedOver.push_back(std::move(found));
            }
            continue;
        }
        files.push_back(std::move(found));
    }
}

void addFolder(const std::string& folder, std::vector<IntakeRom>& out, std::vector<Found>& passedOver,
               const ArchiveReader* archives, std::vector<std::string>& failures) {
    std::vector<Found> files;
    // Below a folder named with a separator at its end, and below one without.
    const size_t top = folder.size() + (!folder.empty() && isPathSeparator(folder.back()) ? 0 : 1);
    walkFolder(folder, top, archives, files, passedOver, failures);
    // By the names below the folder, each compared with letters folded to lower case; paths that
    // differ only in case keep a fixed order by their bytes.
    auto inNameOrder = [](const Found& a, const Found& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.rom.path < b.rom.path;
    };
    std::sort(files.begin(), files.end(), inNameOrder);
    std::sort(passedOver.begin(), passedOver.end(), inNameOrder);
    for (Found& file : files)
        out.push_back(std::move(file.rom));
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

namespace {

// The ROMs inside an archive, in its order; nothing, and why, for one that cannot be read.
bool addArchive(const std::string& path, const FileId& id, const ArchiveReader& archives,
                std::vector<IntakeRom>& out, std::string& error) {
    FileError failure;
    std::optional<std::vector<ArchiveMember>> members = archives.members(path, failure);
    if (!members) {
        error = failure.message();
        return false;
    }
    for (const ArchiveMember& member : *members) {
        std::string_view name = member.name;
        name = name.substr(name.find_last_of('/') + 1);
        if (!notRomReason(name, member.size)) out.push_back({memberPath(path, member.name), member.size, id});
    }
    return true;
}

// The length of the ROM a path names itself, from the disk or an archive's directory.
std::optional<uint64_t> sizeOf(const std::string& path, const FileInfo& info, const ArchiveReader* archives) {
    if (info.kind == FileKind::Regular) return info.size;
    std::optional<MemberPlace> place = archives ? findMemberPlace(path, *archives) : std::nullopt;
    if (!place) return std::nullopt;
    return archives->memberSize(place->archivePath, place->member);
}

// The extension of a split ROM's part: one to three digits ("game.1", "game.078").
bool numberedExtension(std::string_view path) {
    const size_t dot = path.find_last_of('.');
    const std::string_view name = pathName(path);
    if (dot == std::string_view::npos || dot < path.size() - name.size()) return false;
    const std::string_view extension = path.substr(dot + 1);
    return !extension.empty() && extension.size() <= 3 &&
           std::all_of(extension.begin(), extension.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An entry named by its absolute path: the folder of a ROM file, the archive of a ROM inside one.
void nameAbsolutely(GameEntry& entry, const std::string& currentFolder) {
    const std::string file = entry.member.empty() ? entry.path() : memberPlaceOf(entry).archivePath;
    std::string absolute = absolutePath(file, currentFolder);
    std::optional<std::pair<std::string, std::string>> parts = splitPath(absolute);
    if (!parts) return;
    entry.folder = std::make_shared<const std::string>(std::move(parts->first));
    if (entry.member.empty())
        entry.fileName = std::move(parts->second);
    else
        entry.fileName = memberPath(parts->second, entry.member);
}

} // namespace

Intake::Intake(const std::vector<std::string>& paths, const IntakeOptions& options) : m_options(options) {
    std::vector<size_t> givens; // the path given that each ROM comes from
    for (size_t given = 0; given < paths.size(); ++given) {
        const std::string& path = paths[given];
        const FileInfo info = lookUpFile(path);
        const std::string_view name = pathName(path);
        const bool archive = info.kind == FileKind::Regular && options.archives && options.archives->isArchiveName(name);
        if (info.kind != FileKind::Folder && !archive) {
            if (std::optional<std::string_view> why =
                    info.kind == FileKind::Regular ? notRomReason(name, info.size) : std::nullopt)
                m_refused.push_back({IntakeRefusal::Kind::NotRom, given, path, std::string(*why)});
            else
                m_roms.push_back({path, sizeOf(path, info, options.archives), info.id});
            givens.resize(m_roms.size(), given);
            continue;
        }
        const size_t before = m_roms.size();
        std::vector<std::string> failures;
        if (archive) {
            std::string error;
            if (!addArchive(path, info.id, *options.archives, m_roms, error)) failures.push_back(error);
        } else {
            std::vector<IntakeRom> found;
            std::vector<Found> passedOver;
            addFolder(path, found, passedOver, options.archives, failures);
            for (Found& archive : passedOver)
                m_refused.push_back({IntakeRefusal::Kind::LeftOut, given, std::move(archive.rom.path),
                                     std::string(archive.archiveKind)});
            // The archives found in the folder, each replaced by the ROMs inside it.
            for (IntakeRom& rom : found) {
                std::string error;
                if (!options.archives || !options.archives->isArchiveName(pathName(rom.path)))
                    m_roms.push_back(std::move(rom));
                else if (!addArchive(rom.path, rom.id, *options.archives, m_roms, error))
                    failures.push_back(error);
            }
        }
        for (std::string& failure : failures)
            m_refused.push_back({IntakeRefusal::Kind::Unreadable, given, path, std::move(failure)});
        if (failures.empty() && m_roms.size() == before)
            m_refused.push_back({IntakeRefusal::Kind::NoRoms, given, path,
                                 archive ? "a " + std::string(*notRomReason(name, info.size)) + " without SNES ROMs"
                                         : std::string("a folder without SNES ROMs")});
        givens.resize(m_roms.size(), given);
    }
    takeOutSplitParts(givens);
    if (m_options.absoluteNames) m_currentFolder = currentFolder();
}

void Intake::takeOutSplitParts(const std::vector<size_t>& givens) {
    // Two or more with one folder and stem and numbered extensions; a single "game.1" stays a game.
    auto stemOf = [](const std::string& path) { return lowerAscii(path.substr(0, path.find_last_of('.'))); };
    std::map<std::string, size_t> parts; // folder and stem, folded, and how many have it
    for (const IntakeRom& rom : m_roms)
        if (numberedExtension(rom.path)) ++parts[stemOf(rom.path)];
    if (parts.empty()) return;
    std::vector<IntakeRom> kept;
    kept.reserve(m_roms.size());
    for (size_t i = 0; i < m_roms.size(); ++i) {
        if (numberedExtension(m_roms[i].path) && parts[stemOf(m_roms[i].path)] >= 2)
            m_refused.push_back({IntakeRefusal::Kind::LeftOut, givens[i], std::move(m_roms[i].path),
                                 "part of a split ROM"});
        else
            kept.push_back(std::move(m_roms[i]));
    }
    m_roms = std::move(kept);
}

Intake::Intake(std::vector<IntakeRom> roms, const IntakeOptions& options)
    : m_roms(std::move(roms)), m_options(options) {
    if (m_options.absoluteNames) m_currentFolder = currentFolder();
}

Intake::~Intake() = default;

ScanResult Intake::take(size_t index) {
    if (!m_scanner) {
        std::vector<RomFileName> files;
        files.reserve(m_roms.size());
        for (const IntakeRom& rom : m_roms) {
            std::optional<std::pair<std::string, std::string>> parts = splitPath(rom.path);
            if (!parts) parts.emplace(std::string("."), rom.path);
            files.push_back({std::make_shared<const std::string>(std::move(parts->first)), std::move(parts->second)});
        }
        m_scanner = std::make_unique<RomScanner>(std::move(files), m_options.threads, m_options.archives,
                                                 m_options.keepData);
    }
    ScanResult result = m_scanner->take(index);
    if (result && m_options.absoluteNames) nameAbsolutely(result.scan->entry, m_currentFolder);
    return result;
}


} // namespace faldrane
