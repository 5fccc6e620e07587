#include "app/output_check.h"

#include "core/atomic_file.h"
#include "core/file_info.h"
#include "core/image_format.h"
#include "core/path_text.h"
#include "app/intake.h"
#include "store/config_file.h"
#include "store/locked_file.h"

#include <algorithm>

namespace faldrane {

namespace {

// Where a write to a path lands: the file at the end of its links, as the writer follows them,
// known by its identity when it is there, else by its folder's identity and its name.
struct Destination {
    bool exists = false;
    FileId file;
    FileId folder;
    std::string name;
    std::string resolved; // the path with its links followed
};

Destination destinationOf(const std::string& path, const FileId& known = {}) {
    Destination place;
    // A file looked up already is there, links followed.
    if (known.known) {
        place.exists = true;
        place.file = known;
        place.resolved = path;
        return place;
    }
    place.resolved = path;
    int error = 0;
    if (!followLinks(place.resolved, error)) place.resolved = path;
    const FileInfo info = lookUpFile(place.resolved);
    place.exists = info.kind != FileKind::Missing;
    place.file = info.id;
    if (place.exists) return place;
    // The folder is looked up as the system finds it, its links and ".." followed.
    std::optional<std::pair<std::string, std::string>> parts = splitPath(place.resolved);
    place.folder = lookUpFile(!parts ? std::string(".") : parts->first.empty() ? std::string(1, kPathSeparator)
                                                                                : parts->first)
                       .id;
    place.name = parts ? parts->second : place.resolved;
    return place;
}

bool sameName(std::string_view a, std::string_view b) {
#ifdef _WIN32
    // File names on Windows match without regard to case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
#else
    return a == b;
#endif
}

// Whether writing the output would write over the file: the same file where both are there,
// else the same name in the same folder (the same text, where a folder cannot be looked up).
bool samePlace(const Destination& output, const Destination& file) {
    // A path that names a file and one that names none cannot be the same file.
    if (output.exists != file.exists) return false;
    if (output.exists && output.file.known && file.file.known) return output.file == file.file;
    if (!output.exists && output.folder.known && file.folder.known)
        return output.folder == file.folder && sameName(output.name, file.name);
    return sameName(absolutePath(output.resolved), absolutePath(file.resolved));
}

// The first of files that writing output would overwrite.
const std::string* sameFileAmong(const Destination& output, const std::vector<ReadFile>& files) {
    for (const ReadFile& file : files)
        if (samePlace(output, destinationOf(file.path, file.id))) return &file.path;
    return nullptr;
}

std::vector<ReadFile> unknown(const std::vector<std::string>& paths) {
    std::vector<ReadFile> files;
    files.reserve(paths.size());
    for (const std::string& path : paths)
        files.push_back({path, {}});
    return files;
}

} // namespace

std::vector<std::string> ownFiles(const std::string& startDir,
                                  std::initializer_list<std::string_view> except) {
    std::vector<std::string> names = {kDatabaseFileName, lockFilePath(kDatabaseFileName), kConfigFileName,
                                      lockFilePath(kConfigFileName)};
    for (Piece piece : kPieces)
        names.emplace_back(overrideFileName(piece));
    std::vector<std::string> files;
    for (const std::string& name : names)
        if (std::find(except.begin(), except.end(), name) == except.end())
            files.push_back(joinPath(startDir, name));
    return files;
}

std::optional<OutputConflict> outputConflict(const std::string& output, const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& own) {
    return outputConflict(output, unknown(inputs), own);
}

std::optional<OutputConflict> outputConflict(const std::string& output, const std::vector<ReadFile>& inputs,
                                             const std::vector<std::string>& own) {
    const Destination place = destinationOf(output);
    if (const std::string* input = sameFileAmong(place, inputs))
        return OutputConflict{OutputConflict::Kind::Input, *input};
    const std::vector<ReadFile> ownFiles = unknown(own);
    if (const std::string* file = sameFileAmong(place, ownFiles))
        return OutputConflict{OutputConflict::Kind::OwnFile, *file};
    // A ROM the command does not read is a file the user keeps all the same; one not there yet
    // is no one's.
    if (lookUpFile(place.resolved).kind == FileKind::Regular && hasRomName(pathName(place.resolved)))
        return OutputConflict{OutputConflict::Kind::Rom, output};
    return std::nullopt;
}

} // namespace faldrane
