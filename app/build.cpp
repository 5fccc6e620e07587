#include "app/build.h"

#include "app/output_check.h"

#include "core/path_text.h"
#include "core/rom_archive.h"
#include "store/config_file.h"

#include <new>

namespace faldrane {

namespace {

// Every file the build reads: the ROMs of the list (the archives of those inside one), the
// other inputs, the five override files, "faldrane.dat" and "faldrane.ini".
std::vector<std::string> filesOfTheBuild(const BuildRequest& request) {
    std::vector<std::string> files = request.inputs;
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
    case ImageStatus::TooLarge:
        return BuildStatus::TooLarge;
    }
    return BuildStatus::CannotWriteOutput;
}

Written written(bool ok) {
    return ok ? Written::Yes : Written::Failed;
}

void runBuild(const BuildRequest& request, BuildResult& result) {
    if (std::optional<OutputConflict> conflict =
            outputConflict(request.outputPath, filesOfTheBuild(request), ownFiles(request.startDir))) {
        result.status = BuildStatus::OutputRefused;
        result.conflict = conflict->kind;
        result.path = std::move(conflict->path);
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
    result.estimate = image.estimate;

    // An image refused for its size, an output that could not even be created, or a run out of
    // memory leaves every file as it was; after any other outcome the settings of this run are kept.
    if (image.status == ImageStatus::TooLarge || image.status == ImageStatus::CannotOpenOutput ||
        image.status == ImageStatus::OutOfMemory)
        return;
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
