#include "app/build.h"

#include "app/output_check.h"

#include "core/path_text.h"
#include "core/rom_archive.h"
#include "store/config_file.h"

#include <new>

namespace faldrane {

uint64_t ListedGames::estimate() const {
    uint64_t sum = 0;
    for (const GameEntry* entry : m_entries)
        sum += gameEstimate(*entry);
    return sum;
}

uint64_t ListedGames::bytes() const {
    uint64_t sum = 0;
    for (const GameEntry* entry : m_entries)
        sum += kGameHeaderSize + entry->settings.romSize;
    return sum;
}

void ListedGames::addFiles(std::vector<ReadFile>& files) const {
    for (const GameEntry* entry : m_entries)
        files.push_back({entry->member.empty() ? entry->path() : memberPlaceOf(*entry).archivePath, {}});
}

const GameEntry* ListedGames::game(size_t index, std::span<const uint8_t>&) {
    return m_entries.at(index);
}

namespace {

// Every file the build reads: the games' files, the other inputs, the five override files,
// "faldrane.dat" and "faldrane.ini".
std::vector<ReadFile> filesOfTheBuild(const BuildRequest& request, const BuildGames& games) {
    std::vector<ReadFile> files;
    for (const std::string& input : request.inputs)
        files.push_back({input, {}});
    games.addFiles(files);
    for (Piece piece : kPieces)
        files.push_back({joinPath(request.image.startDir, overrideFileName(piece)), {}});
    files.push_back({request.databasePath, {}});
    files.push_back({request.configPath, {}});
    return files;
}

Written written(bool ok) {
    return ok ? Written::Yes : Written::Failed;
}

void runBuild(const BuildRequest& request, BuildGames& games, BuildResult& result) {
    if (std::optional<OutputConflict> conflict = outputConflict(
            request.outputPath, filesOfTheBuild(request, games), ownFiles(request.image.startDir))) {
        result.image.status = ImageStatus::OutputRefused;
        result.conflict = conflict->kind;
        result.image.failure.path = std::move(conflict->path);
        return;
    }

    std::vector<const GameEntry*>& entries = result.games;
    entries.reserve(games.count());
    ImageWriter writer(request.outputPath, request.image);
    if (writer.begin(games.estimate(), games.bytes())) {
        for (size_t i = 0; i < games.count(); ++i) {
            std::span<const uint8_t> data;
            const GameEntry* entry = games.game(i, data);
            if (!entry) {
                writer.stop(ImageStatus::Stopped, {});
                break;
            }
            entries.push_back(entry);
            if (!writer.addGame(*entry, data)) break;
        }
    }
    result.image = writer.finish();
    if (result.image.status == ImageStatus::Ok) result.sharedSaves = sharedSaves(result.image.savingGames);

    // An image refused for its size, an output that could not even be created, a run out of
    // memory or one its games stopped leaves every file as it was; after any other outcome the
    // settings of this run are kept.
    const ImageStatus status = result.image.status;
    if (status == ImageStatus::TooLarge || status == ImageStatus::CannotOpenOutput ||
        status == ImageStatus::OutOfMemory || status == ImageStatus::Stopped)
        return;
    if (request.database) {
        result.databaseSave = request.database->Save(request.databasePath);
        result.database = written(bool(result.databaseSave));
    }
    if (status != ImageStatus::Ok || !request.remember) return;

    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const GameEntry* entry : entries)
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

std::vector<std::string> sharedSaveLines(const BuildResult& result) {
    // Built up in place: a literal added to a temporary string trips GCC 12's -Wrestrict.
    auto quoted = [&](size_t entry) {
        std::string text(1, '"');
        text += result.games[entry]->settings.titleText();
        text += '"';
        return text;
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

BuildResult buildImage(const BuildRequest& request, BuildGames& games) {
    BuildResult result;
    try {
        runBuild(request, games, result);
    } catch (const std::bad_alloc&) {
        // Each file written so far went through a temporary file that its writer removes as the
        // failure unwinds, so a file is either replaced whole or left as it was.
        result.image.status = ImageStatus::OutOfMemory;
        result.image.failure.path.clear();
    }
    return result;
}

} // namespace faldrane
