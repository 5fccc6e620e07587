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
#include "core/rom_archive.h"
#include "store/config_file.h"
#include "store/settings_database.h"

#include <deque>
#include <functional>
#include <memory>

namespace faldrane::cli {

namespace {

// The game at which the running estimate reaches the limit, and the estimate of those before it.
void reportSizeLimit(const std::string& rom, uint64_t before) {
    printError(format("32MB size limit exceeded at %s (the games before it take %lluk of %lluk).",
                      rom.c_str(), static_cast<unsigned long long>(before / 1024),
                      static_cast<unsigned long long>(kSizeLimit / 1024)));
}

// The ROMs of the command line as the games of the build: each read on the intake's threads and
// made an entry as the image asks for it, its settings taken from the database or defaults
// stored in it at once, as adding the files in the window makes them. A file that gives no
// entry, or a game that takes the estimate to the limit (a file that has grown since it was
// measured), stops the build; the source reports why.
class ArgumentGames : public BuildGames {
  public:
    ArgumentGames(Intake& intake, SettingsDatabase& database, TitleRule rule, uint64_t builtin)
        : m_intake(intake), m_database(database), m_rule(rule), m_running(builtin) {
        for (const IntakeRom& rom : intake.roms()) {
            if (!rom.size) continue; // the scan tells why
            m_estimate += romSizeFor(*rom.size) + kEstimatePerGame;
            m_bytes += kGameHeaderSize + romSizeFor(*rom.size);
        }
    }
    size_t count() const override { return m_intake.roms().size(); }
    uint64_t estimate() const override { return m_estimate; }
    uint64_t bytes() const override { return m_bytes; }
    // Named as the entries will be: by their absolute paths.
    void addFiles(std::vector<ReadFile>& files) const override {
        const std::string here = currentFolder();
        for (const IntakeRom& rom : m_intake.roms()) {
            // A member path names no file on the disk: its archive is the file read.
            std::optional<MemberPlace> place =
                rom.id.known || !archiveReader() ? std::nullopt : findMemberPlace(rom.path, *archiveReader());
            files.push_back({absolutePath(place ? place->archivePath : rom.path, here), rom.id});
        }
    }
    const GameEntry* game(size_t index, std::span<const uint8_t>& data) override {
        const std::string& path = m_intake.roms()[index].path;
        ScanResult scan = m_intake.take(index);
        if (!scan) {
            m_failure = [path, scan] { reportUnscannedRom(path, scan); };
            return nullptr;
        }
        m_kept = scan->kept;
        data = scan->data();
        m_entries.push_back(entryFromScan(std::move(*scan), m_database, m_rule));
        const uint64_t game = gameEstimate(m_entries.back());
        if (!fitsSizeLimit(m_running + game)) {
            m_failure = [path, before = m_running] { reportSizeLimit(path, before); };
            return nullptr;
        }
        m_running += game;
        return &m_entries.back();
    }
    size_t made() const { return m_entries.size(); }
    // Reports why the build stopped at a game.
    void reportFailure() const {
        if (m_failure) m_failure();
    }

  private:
    Intake& m_intake;
    SettingsDatabase& m_database;
    TitleRule m_rule;
    uint64_t m_estimate = 0, m_bytes = 0;
    uint64_t m_running; // the estimate of the games made so far
    std::deque<GameEntry> m_entries;
    std::shared_ptr<const uint8_t> m_kept; // the bytes of the last game's file, while it is written
    std::function<void()> m_failure;
};

} // namespace

int runBuild(const StartFolder& start, const BuildOptions& options) {
    // Folders give the ROMs inside them; a file that is not a ROM stops the command here.
    IntakeOptions intakeSetup = intakeOptions();
    intakeSetup.keepData = true;
    Intake intake(options.roms, intakeSetup);
    if (!acceptedAll(intake, options.roms.size())) return kExitFailed;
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
        if (!fitsSizeLimit(estimate + game)) {
            reportSizeLimit(rom.path, estimate);
            return kExitFailed;
        }
        estimate += game;
    }

    const TitleRule titleRule =
        options.cleanTitles || readCleanTitles(start.configPath) ? TitleRule::Clean : TitleRule::FileName;
    ArgumentGames games(intake, database, titleRule, builtin);

    BuildRequest request;
    request.outputPath = options.output ? *options.output : joinPath(start.startDir, kDefaultImageName);
    request.image.startDir = start.startDir;
    request.configPath = start.configPath;
    request.databasePath = start.databasePath;
    request.remember = remember;
    request.image.pieces = builtinPieces();
    request.database = &database;
    request.image.archives = archiveReader();
    if (options.list) request.inputs.push_back(*options.list);
    // The games are read and written as one: one bar for both.
    ProgressBar bar("Building", stderrIsTerminal());
    request.image.progress = [&bar](uint64_t done, uint64_t total) {
        bar.update(done, total, format("%lluk", static_cast<unsigned long long>(done / 1024)));
    };
    BuildResult result = buildImage(request, games);
    bar.finish();
    const ImageResult& image = result.image;

    const std::string& outputPath = request.outputPath;
    for (Piece piece : image.missing)
        printWarning(format("Required file missing. (%s: no override file and no built-in piece)",
                            std::string(overrideFileName(piece)).c_str()));
    int status = kExitFailed;
    switch (image.status) {
    case ImageStatus::Ok:
        status = kExitOk;
        break;
    case ImageStatus::OutputRefused:
        printError(
            outputRefused(outputPath, {result.conflict, image.failure.path}, "an input of the build (%s)"));
        break;
    case ImageStatus::CannotOpenOutput:
    case ImageStatus::WriteFailed:
        printError(cantWrite(outputPath, image.failure.reason));
        break;
    case ImageStatus::ReadFailed:
        printError(format("can't read %s; nothing was written", image.failure.path.c_str()));
        break;
    case ImageStatus::NoGameReadable:
        printError("no game's ROM file could be read; nothing was written");
        break;
    case ImageStatus::OutOfMemory:
        printError("out of memory");
        break;
    case ImageStatus::TooLarge:
        printError(format("32MB size limit exceeded: with the override pieces in %s the image would take "
                          "%lluk of %lluk.",
                          start.startDir.c_str(), static_cast<unsigned long long>(image.estimate / 1024),
                          static_cast<unsigned long long>(kSizeLimit / 1024)));
        break;
    case ImageStatus::Stopped:
        games.reportFailure();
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
    for (const std::string& line : sharedSaveLines(result))
        printWarning(line);
    if (image.gamesWritten < games.made())
        printWarning(format("%zu of %zu games could not be read again and were left out",
                            games.made() - image.gamesWritten, games.made()));
    printOut(format("%s: %zu %s, %llu bytes\n", outputPath.c_str(), image.gamesWritten,
                    image.gamesWritten == 1 ? "game" : "games",
                    static_cast<unsigned long long>(image.bytesWritten)));
    return kExitOk;
}

} // namespace faldrane::cli
