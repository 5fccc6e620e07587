#include "app/output_check.h"

#include "core/file_io.h"
#include "core/image_format.h"
#include "core/rom_intake.h"
#include "core/utf8_path.h"
#include "store/config_file.h"
#include "store/locked_file.h"

#include <filesystem>
#include <system_error>
#ifdef _WIN32
#include <cwctype>
#endif

namespace faldrane {

namespace {

namespace fs = std::filesystem;

// The file a write to path reaches, as the writer finds it (followLinks), absolute and
// normalised so that two paths of one file not there yet compare equal.
fs::path resolvedPath(const std::string& path) {
    std::string followed = path;
    int error = 0;
    if (!followLinks(followed, error)) followed = path;
    std::error_code ec;
    fs::path p = fs::absolute(pathFromUtf8(followed), ec);
    if (ec) p = pathFromUtf8(followed);
    fs::path canonical = fs::weakly_canonical(p, ec);
    return (ec ? p : canonical).lexically_normal();
}

bool samePath(const fs::path& a, const fs::path& b) {
#ifdef _WIN32
    // File names on Windows match without regard to case.
    std::wstring x = a.wstring(), y = b.wstring();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::towlower(x[i]) != std::towlower(y[i])) return false;
    return true;
#else
    return a == b;
#endif
}

// The first of files that writing output would overwrite.
const std::string* sameFileAmong(const std::string& output, const std::vector<std::string>& files) {
    std::error_code ec;
    const bool outputExists = fs::exists(pathFromUtf8(output), ec);
    std::optional<fs::path> outputPath; // resolved when first needed
    for (const std::string& file : files) {
        // A path that names a file and one that names none cannot be the same file.
        if (fs::exists(pathFromUtf8(file), ec) != outputExists) continue;
        if (outputExists) {
            bool same = fs::equivalent(pathFromUtf8(output), pathFromUtf8(file), ec);
            if (!ec) {
                if (same) return &file;
                continue;
            }
        }
        // Neither is there yet: the same file once created if both paths lead to one place.
        if (!outputPath) outputPath = resolvedPath(output);
        if (samePath(*outputPath, resolvedPath(file))) return &file;
    }
    return nullptr;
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

std::optional<OutputConflict> outputConflict(const std::string& output,
                                             const std::vector<std::string>& inputs,
                                             const std::vector<std::string>& own) {
    if (const std::string* input = sameFileAmong(output, inputs))
        return OutputConflict{OutputConflict::Kind::Input, *input};
    if (const std::string* file = sameFileAmong(output, own))
        return OutputConflict{OutputConflict::Kind::OwnFile, *file};
    // A ROM the command does not read is a file the user keeps all the same; one not there yet
    // is no one's.
    std::string written = output;
    int error = 0;
    followLinks(written, error);
    std::error_code ec;
    const fs::path file = pathFromUtf8(written);
    if (fs::is_regular_file(file, ec) && hasRomName(utf8FromPath(file.filename())))
        return OutputConflict{OutputConflict::Kind::Rom, output};
    return std::nullopt;
}

} // namespace faldrane
