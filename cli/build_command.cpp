// faldrane-cli build: the window's "!!" and "Save..." for a list given on the command line.
#include "commands.h"
#include "progress.h"
#include "report.h"
#include "rom_arguments.h"

#include "app/build.h"
#include "assets/builtin_pieces.h"
#include "core/path_text.h"
#include "core/image_builder.h"
#include "core/rom_probe.h"
#include "core/rom_scanner.h"
#include "store/config_file.h"
#include "store/settings_database.h"

#include <memory>

namespace faldrane::cli {

namespace {

// The game at which the running estimate reaches the limit, and the estimate of those before it.
int sizeLimitExceeded(const std::string& rom, uint64_t before) {
    printError(format("32MB size limit exceeded at %s (the games before it take %lluk of %lluk).",
                      rom.c_str(), static_cast<unsigned long long>(before / 1024),
                      static_cast<unsigned long long>(kSizeLimit / 1024)));
    return kExitFailed;
}

} // namespace

int runBuild(const StartFolder& start, const BuildOptions& options) {
    // Folders give the ROMs inside them; a file that is not a ROM stops the command here.
    Intake intake(options.roms, intakeOptions());
    if (!acceptedAll(intake)) return kExitFailed;
    const std::vector<IntakeRom>& roms = intake.roms();

    const bool remember = options.remember ? *options.remember : readSaveList(start.configPath) != 0;

    // A database that is there but cannot be read whole would lose its records to this run's:
    // the command stops before anything is written.
    SettingsDatabase database;
    if (DatabaseLoad loaded = database.Load(start.databasePath);
        loaded.status == DatabaseLoad::Status::Unreadable) {
        printError(format("can't read %s: %s", kDatabaseFileName, loaded.reason.c_str()));
        return kExitFailed;
    }

    // The sizes on the disk and in the archives' directories give the running estimate before
    // anything is read: a list past the limit, or an archive that unpacks to more, stops here.
    const uint64_t builtin = builtinEstimate(builtinPieces());
    uint64_t estimate = builtin;
    for (const IntakeRom& rom : roms) {
        if (!rom.size) continue; // the scan tells why
        const uint64_t game = romSizeFor(*rom.size) + kEstimatePerGame;
        if (!fitsSizeLimit(estimate + game)) return sizeLimitExceeded(rom.path, estimate);
        estimate += game;
    }

    // The entries are made as adding the files in the window makes them: read on several threads,
    // their settings taken from the database or defaults stored in it at once, in argument order.
    // A file that gives no entry stops the command with its reason before anything is written.
    const TitleRule titleRule =
        options.cleanTitles || readCleanTitles(start.configPath) ? TitleRule::Clean : TitleRule::FileName;
    std::vector<GameEntry> entries;
    entries.reserve(roms.size());
    // Again as the games are read, for a file that has grown since: reading stops at the limit.
    estimate = builtin;
    {
        ProgressBar bar("Adding", stderrIsTerminal());
        for (size_t i = 0; i < roms.size(); ++i) {
            bar.update(i, roms.size(), roms[i].path);
            ScanResult scan = intake.take(i);
            if (!scan) {
                bar.finish();
                reportUnscannedRom(roms[i].path, scan);
                return kExitFailed;
            }
            entries.push_back(entryFromScan(std::move(*scan), database, titleRule));
            if (!fitsSizeLimit(estimate + gameEstimate(entries.back()))) {
                bar.finish();
                return sizeLimitExceeded(roms[i].path, estimate);
            }
            estimate += gameEstimate(entries.back());
        }
        bar.update(roms.size(), roms.size());
    }

    BuildRequest request;
    for (const GameEntry& entry : entries)
        request.entries.push_back(&entry);
    request.outputPath = options.output ? *options.output : joinPath(start.startDir, kDefaultImageName);
    request.startDir = start.startDir;
    request.configPath = start.configPath;
    request.databasePath = start.databasePath;
    request.remember = remember;
    request.pieces = builtinPieces();
    request.database = &database;
    request.archives = archiveReader();
    if (options.list) request.inputs.push_back(*options.list);
    ProgressBar bar("Writing", stderrIsTerminal());
    request.progress = [&bar](uint64_t done, uint64_t total) {
        bar.update(done, total, format("%lluk", static_cast<unsigned long long>(done / 1024)));
    };
    BuildResult result = buildImage(request);
    bar.finish();

    const std::string& outputPath = request.outputPath;
    for (Piece piece : result.missingPieces)
        printWarning(format("Required file missing. (%s: no override file and no built-in piece)",
                            std::string(overrideFileName(piece)).c_str()));
    int status = kExitOk;
    switch (result.status) {
    case BuildStatus::Ok:
        break;
    case BuildStatus::OutputRefused:
        printError(outputRefused(outputPath, {result.conflict, result.path}, "an input of the build (%s)"));
        status = kExitFailed;
        break;
    case BuildStatus::CannotWriteOutput:
        printError(cantWrite(outputPath, result.reason));
        status = kExitFailed;
        break;
    case BuildStatus::CannotReadInput:
        printError(format("can't read %s; nothing was written", result.path.c_str()));
        status = kExitFailed;
        break;
    case BuildStatus::NoGameReadable:
        printError("no game's ROM file could be read; nothing was written");
        status = kExitFailed;
        break;
    case BuildStatus::OutOfMemory:
        printError("out of memory");
        status = kExitFailed;
        break;
    case BuildStatus::TooLarge:
        printError(format("32MB size limit exceeded: with the override pieces in %s the image would take "
                          "%lluk of %lluk.",
                          start.startDir.c_str(), static_cast<unsigned long long>(result.estimate / 1024),
                          static_cast<unsigned long long>(kSizeLimit / 1024)));
        status = kExitFailed;
        break;
    }
    if (result.database == Written::Failed) {
        if (result.databaseUnreadable())
            printError(format("can't read %s: %s", kDatabaseFileName, result.databaseSave.reason.c_str()));
        else
            printError(cantWrite(start.databasePath, result.databaseSave.reason));
        status = kExitFailed;
    }
    if (status != kExitOk) return status;

    // The window records the list silently; the command line at least says when it could not.
    if (result.rememberedList == Written::Failed)
        printWarning("the list was not remembered: " + cantWrite(start.configPath, {}));
    if (result.gamesWritten < entries.size())
        printWarning(format("%zu of %zu games could not be read again and were left out",
                            entries.size() - result.gamesWritten, entries.size()));
    printOut(format("%s: %zu %s, %llu bytes\n", outputPath.c_str(), result.gamesWritten,
                    result.gamesWritten == 1 ? "game" : "games",
                    static_cast<unsigned long long>(result.bytesWritten)));
    return kExitOk;
}

} // namespace faldrane::cli
