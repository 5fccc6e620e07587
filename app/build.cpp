#include "app/build.h"

#include "core/file_io.h"
#include "core/rom_archive.h"
#include "core/utf8_path.h"
#include "store/config_file.h"

#include <filesystem>
#include <new>
#include <system_error>
#ifdef _WIN32
#include <cwctype>
#endif

namespace faldrane {

namespace {

namespace fs = std::filesystem;

// The path a write would reach: absolute, links followed as far as they lead (a link to a file
// not yet there still names that file), the rest normalised.
fs::path resolvedPath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(pathFromUtf8(path), ec);
    if (ec) p = pathFromUtf8(path);
    constexpr int kMaxLinks = 40; // as the system stops following a loop of links
    for (int i = 0; i < kMaxLinks && fs::is_symlink(fs::symlink_status(p, ec)); ++i) {
        fs::path target = fs::read_symlink(p, ec);
        if (ec) break;
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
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

// Every file the build reads or owns: the ROMs of the list, the five override files,
// "faldrane.dat" and "faldrane.ini".
std::vector<std::string> filesOfTheBuild(const BuildRequest& request) {
    std::vector<std::string> files;
    for (const GameEntry* entry : request.entries)
        files.push_back(entry->member.empty() ? entry->path() : memberPlaceOf(*entry).archivePath);
    for (Piece piece : kPieces)
        files.push_back(joinPath(request.startDir, overrideFileName(piece)));
    files.push_back(request.databasePath);
    files.push_back(request.configPath);
    return files;
}

BuildStatus buildStatusOf(ImageStatus status) {
    switch (status) {
    case ImageStatus::Ok:
        return BuildStatus::Ok;
    case ImageStatus::CannotOpenOutput:
    case ImageStatus::WriteFailed:
        return BuildStatus::CannotWriteOutput;
    case ImageStatus::ReadFailed:
        return BuildStatus::CannotReadInput;
    case ImageStatus::NoGameReadable:
        return BuildStatus::NoGameReadable;
    case ImageStatus::OutOfMemory:
        return BuildStatus::OutOfMemory;
    }
    return BuildStatus::CannotWriteOutput;
}

Written written(bool ok) {
    return ok ? Written::Yes : Written::Failed;
}

void runBuild(const BuildRequest& request, BuildResult& result) {
    if (std::optional<std::string> input = overwrittenInput(request.outputPath, filesOfTheBuild(request))) {
        result.status = BuildStatus::OutputIsInput;
        result.path = std::move(*input);
        return;
    }

    ImageJob job;
    job.entries = request.entries;
    job.startDir = request.startDir;
    job.pieces = request.pieces;
    job.progress = request.progress;
    job.archives = request.archives;
    ImageResult image = writeImage(request.outputPath, job);
    result.status = buildStatusOf(image.status);
    result.path = std::move(image.path);
    result.reason = std::move(image.reason);
    result.missingPieces = std::move(image.missing);
    result.gamesWritten = image.gamesWritten;
    result.bytesWritten = image.bytesWritten;
    if (image.status == ImageStatus::Ok) result.sharedSaves = sharedSaves(image.savingGames);

    // An output that could not even be created, or a run out of memory, leaves every file as it
    // was; after any other outcome the settings of this run are kept.
    if (image.status == ImageStatus::CannotOpenOutput || image.status == ImageStatus::OutOfMemory) return;
    if (request.database) {
        result.databaseSave = request.database->Save(request.databasePath);
        result.database = written(bool(result.databaseSave));
    }
    if (image.status != ImageStatus::Ok || !request.remember) return;

    std::vector<std::string> paths;
    paths.reserve(request.entries.size());
    for (const GameEntry* entry : request.entries)
        paths.push_back(entry->path());
    result.rememberedList = written(writeRememberedList(request.configPath, paths));
}

} // namespace

std::vector<SharedSave> sharedSaves(const std::vector<SavingGame>& games) {
    struct Slice {
        uint32_t offset, size;
    };
    std::vector<Slice> slices;
    std::vector<SharedSave> shared;
    uint32_t end = 0;
    for (const SavingGame& game : games) {
        const Slice slice{save_slice_place(&end, game.saveSize), game.saveSize};
        SharedSave overlaps{game.entry, {}};
        for (size_t i = 0; i < slices.size(); ++i)
            if (slice.offset < slices[i].offset + slices[i].size &&
                slices[i].offset < slice.offset + slice.size)
                overlaps.with.push_back(games[i].entry);
        if (!overlaps.with.empty()) shared.push_back(std::move(overlaps));
        slices.push_back(slice);
    }
    return shared;
}

std::vector<std::string> sharedSaveLines(const BuildRequest& request, const BuildResult& result) {
    auto quoted = [&](size_t entry) {
        return "\"" + std::string(request.entries[entry]->settings.titleText()) + "\"";
    };
    std::vector<std::string> lines;
    for (const SharedSave& save : result.sharedSaves) {
        std::string line = quoted(save.entry) + " shares save memory with ";
        for (size_t i = 0; i < save.with.size(); ++i)
            line += (i == 0 ? "" : i + 1 == save.with.size() ? " and " : ", ") + quoted(save.with[i]);
        lines.push_back(line + ": the " + std::to_string(SAVE_MEMORY_SIZE / 1024) + " KiB are full.");
    }
    return lines;
}

std::optional<std::string> overwrittenInput(const std::string& output,
                                            const std::vector<std::string>& inputs) {
    std::error_code ec;
    const bool outputExists = fs::exists(pathFromUtf8(output), ec);
    std::optional<fs::path> outputPath; // resolved when first needed
    for (const std::string& input : inputs) {
        // A path that names a file and one that names none cannot be the same file.
        if (fs::exists(pathFromUtf8(input), ec) != outputExists) continue;
        if (outputExists) {
            bool same = fs::equivalent(pathFromUtf8(output), pathFromUtf8(input), ec);
            if (!ec) {
                if (same) return input;
                continue;
            }
        }
        // Neither is there yet: the same file once created if both paths lead to one place.
        if (!outputPath) outputPath = resolvedPath(output);
        if (samePath(*outputPath, resolvedPath(input))) return input;
    }
    return std::nullopt;
}

BuildResult buildImage(const BuildRequest& request) {
    BuildResult result;
    try {
        runBuild(request, result);
    } catch (const std::bad_alloc&) {
        // Each file written so far went through a temporary file that its writer removes as the
        // failure unwinds, so a file is either replaced whole or left as it was.
        result.status = BuildStatus::OutOfMemory;
        result.path.clear();
    }
    return result;
}

} // namespace faldrane
