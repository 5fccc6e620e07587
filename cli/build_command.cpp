// faldrane-cli build: the window's "!!" and "Save..." for a list given on the command line.
#include "commands.h"
#include "input_file.h"
#include "progress.h"
#include "report.h"
#include "rom_arguments.h"

#include "assets/builtin_pieces.h"
#include "core/file_io.h"
#include "core/image_builder.h"
#include "core/rom_probe.h"
#include "core/utf8_path.h"
#include "store/config_file.h"
#include "store/private_profile.h"
#include "store/settings_database.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace faldrane::cli {

namespace {

std::string cantWrite(const std::string& path) {
    return format("Can't write to %s.", path.c_str());
}

} // namespace

int runBuild(const StartFolder& start, const BuildOptions& givenOptions) {
    // Folders give the ROMs inside them; a file that is not a ROM stops the command here.
    std::optional<std::vector<std::string>> roms = romArguments(givenOptions.roms);
    if (!roms) return kExitFailed;
    BuildOptions options = givenOptions;
    options.roms = std::move(*roms);

    const bool remember = options.remember ? *options.remember : readSaveList(start.configPath) != 0;

    SettingsDatabase database;
    database.Load(start.databasePath);

    // Every ROM is checked before any entry is made, so that a bad name stops the command with
    // its reason before anything is written or saved.
    std::vector<std::string> paths;
    for (const std::string& rom : options.roms) {
        if (std::optional<std::string> why = unreadableReason(rom)) {
            printError(format("can't open ROM %s: %s", rom.c_str(), why->c_str()));
            return kExitFailed;
        }
        paths.push_back(absolutePath(rom));
    }

    // Entries are measured in argument order; the estimate needs only their sizes. Their settings
    // are made while the image is written, from the bytes read for it, exactly as adding the files
    // in the window makes them: from the database, defaults stored in it at once, in argument order.
    std::vector<std::unique_ptr<GameEntry>> entries;
    uint64_t estimate = builtinEstimate(builtinPieces());
    {
        ProgressBar bar("Adding", stderrIsTerminal());
        for (size_t i = 0; i < paths.size(); ++i) {
            bar.update(i, paths.size(), options.roms[i]);
            std::optional<std::pair<std::string, std::string>> parts = splitPath(paths[i]);
            std::optional<GameEntry> entry;
            if (parts && !parts->second.empty())
                entry = measureGameEntry(std::make_shared<const std::string>(parts->first), parts->second);
            if (!entry) {
                bar.finish();
                printError(format("can't read ROM %s: not a ROM file that fits the image format",
                                  options.roms[i].c_str()));
                return kExitFailed;
            }
            estimate += gameEstimate(*entry);
            entries.push_back(std::make_unique<GameEntry>(std::move(*entry)));
        }
        bar.update(paths.size(), paths.size());
    }

    if (estimate >= kSizeLimit) {
        printError(format(
            "32MB size limit exceeded. The estimate is %llu bytes (%lluk); the limit is %llu bytes.",
            static_cast<unsigned long long>(estimate), static_cast<unsigned long long>(estimate / 1024),
            static_cast<unsigned long long>(kSizeLimit)));
        return kExitFailed;
    }

    const std::string outputPath =
        options.output ? *options.output : joinPath(start.startDir, kDefaultImageName);
    // The image replaces its output file whole, so an output that is one of the build's own
    // inputs would destroy it.
    std::vector<std::string> inputs = paths;
    for (Piece piece : kPieces)
        inputs.push_back(joinPath(start.startDir, overrideFileName(piece)));
    inputs.push_back(start.databasePath);
    inputs.push_back(start.configPath);
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (std::filesystem::equivalent(pathFromUtf8(outputPath), pathFromUtf8(input), ec) && !ec) {
            printError(format("the output %s is an input of the build (%s); nothing was written",
                              outputPath.c_str(), input.c_str()));
            return kExitFailed;
        }
    }

    ImageJob job;
    for (const auto& entry : entries)
        job.entries.push_back(entry.get());
    job.database = &database;
    job.titleRule =
        options.cleanTitles || readCleanTitles(start.configPath) ? TitleRule::Clean : TitleRule::FileName;
    job.remember = remember;
    job.startDir = start.startDir;
    job.configPath = start.configPath;
    job.pieces = builtinPieces();
    // The window records the list silently; the command line at least says when it could not.
    bool listRecorded = true;
    job.writeProfileString = [&listRecorded](const char* section, const char* key, const char* value,
                                             const char* file) {
        bool ok = WritePrivateProfileStringA(section, key, value, file);
        listRecorded = listRecorded && ok;
        return ok;
    };
    job.warn = [](const char* text, const char*) { printWarning(text); };
    ProgressBar bar("Writing", stderrIsTerminal());
    job.progress = [&bar](uint64_t done, uint64_t total) {
        bar.update(done, total, format("%lluk", static_cast<unsigned long long>(done / 1024)));
    };

    ImageResult result = writeImage(outputPath, job);
    bar.finish();

    // As in the window: an output that could not even be created leaves everything as it was;
    // after any other outcome the settings of this run are kept.
    bool databaseSaved = false;
    if (result.status != ImageStatus::CannotOpenOutput) databaseSaved = bool(database.Save(start.databasePath));

    int status = kExitOk;
    switch (result.status) {
    case ImageStatus::Ok:
        break;
    case ImageStatus::CannotOpenOutput:
    case ImageStatus::WriteFailed:
        printError(cantWrite(outputPath));
        status = kExitFailed;
        break;
    case ImageStatus::ReadFailed:
        printError(format("can't read %s; nothing was written", result.path.c_str()));
        status = kExitFailed;
        break;
    case ImageStatus::NoGameReadable:
        printError("no game's ROM file could be read; nothing was written");
        status = kExitFailed;
        break;
    }
    if (result.status != ImageStatus::CannotOpenOutput && !databaseSaved) {
        printError(cantWrite(start.databasePath));
        status = kExitFailed;
    }
    if (status != kExitOk) return status;

    if (!listRecorded)
        printWarning(format("the list was not remembered: %s", cantWrite(start.configPath).c_str()));
    if (result.gamesWritten < entries.size())
        printWarning(format("%zu of %zu games could not be read again and were left out",
                            entries.size() - result.gamesWritten, entries.size()));
    printOut(format("%s: %zu %s, %llu bytes\n", outputPath.c_str(), result.gamesWritten,
                    result.gamesWritten == 1 ? "game" : "games",
                    static_cast<unsigned long long>(result.bytesWritten)));
    return kExitOk;
}

} // namespace faldrane::cli
