#include "app/intake.h"

#include "core/file_info.h"
#include "core/path_text.h"
#include "core/rom_archive.h"
#include "core/rom_probe.h"
#include "core/system_error.h"

#include <algorithm>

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
    {"7z", "7-Zip archive"},
    {"rar", "RAR archive"},
    {"gz", "gzip file"},
    {"tar", "tar archive"},
    {"xz", "xz file"},
    {"bz2", "bzip2 file"},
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
    {"zip", "zip archive"},
};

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

// A file found in a folder: its path and size, and its path below the folder walked, folded.
struct Found {
    IntakeRom rom;
    std::vector<std::string> order;
};

// The ROM files under folder, recursively (links to folders are not followed); a folder or an
// entry that cannot be read is named in failures.
void walkFolder(const std::string& folder, size_t top, const ArchiveReader* archives, std::vector<Found>& files,
                std::vector<std::string>& failures) {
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
            if (!entry.link) walkFolder(path, top, archives, files, failures);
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
        if (notRomReason(entry.name, entry.info.size) && !(archives && archives->isArchiveName(entry.name)))
            continue;
        files.push_back({{path, entry.info.size, entry.info.id}, foldedNames(std::string_view(path).substr(top))});
    }
}

void addFolder(const std::string& folder, std::vector<IntakeRom>& out, const ArchiveReader* archives,
               std::vector<std::string>& failures) {
    std::vector<Found> files;
    // Below a folder named with a separator at its end, and below one without.
    const size_t top = folder.size() + (!folder.empty() && isPathSeparator(folder.back()) ? 0 : 1);
    walkFolder(folder, top, archives, files, failures);
    // By the names below the folder, each compared with letters folded to lower case; paths that
    // differ only in case keep a fixed order by their bytes.
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) {
        if (a.order != b.order) return a.order < b.order;
        return a.rom.path < b.rom.path;
    });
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
    std::optional<std::vector<ArchiveMember>> members = archives.members(path, error);
    if (!members) return false;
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
            continue;
        }
        const size_t before = m_roms.size();
        std::vector<std::string> failures;
        if (archive) {
            std::string error;
            if (!addArchive(path, info.id, *options.archives, m_roms, error)) failures.push_back(error);
        } else {
            std::vector<IntakeRom> found;
            addFolder(path, found, options.archives, failures);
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
    }
    if (m_options.absoluteNames) m_currentFolder = currentFolder();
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
        std::shared_ptr<const std::string> folder;
        for (const IntakeRom& rom : m_roms) {
            std::optional<std::pair<std::string, std::string>> parts = splitPath(rom.path);
            if (!parts) parts.emplace(std::string("."), rom.path);
            // Files of one folder share its text.
            if (!folder || *folder != parts->first) folder = std::make_shared<const std::string>(parts->first);
            files.push_back({folder, std::move(parts->second)});
        }
        m_scanner = std::make_unique<RomScanner>(std::move(files), m_options.threads, m_options.archives,
                                                 m_options.keepData);
    }
    ScanResult result = m_scanner->take(index);
    if (result && m_options.absoluteNames) nameAbsolutely(result.scan->entry, m_currentFolder);
    return result;
}


} // namespace faldrane
