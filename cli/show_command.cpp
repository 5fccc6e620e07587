// faldrane-cli show: what adding ROM files would give, without changing anything.
#include "commands.h"
#include "json_out.h"
#include "report.h"
#include "rom_arguments.h"

#include "core/number_text.h"
#include "core/rom_probe.h"
#include "store/config_file.h"
#include "store/settings_database.h"

#include <memory>

namespace faldrane::cli {

namespace {

struct RomFacts {
    std::string path;
    uint32_t headerSkip = 0;
    uint32_t probeFlags = 0;
    bool known = false; // the database holds settings for the CRC
    GameEntry entry;    // as adding the file would make it
};

// The database as adding one file alone would see it: defaults stored for an unknown game go
// nowhere, so that no file's report depends on the files named before it.
class ReadOnlyLookup : public SettingsLookup {
  public:
    explicit ReadOnlyLookup(const SettingsDatabase& database) : m_database(database) {}
    const GameSettings* Find(uint32_t crc) const override { return m_database.Find(crc); }
    void Store(const GameSettings&) override {}

  private:
    const SettingsDatabase& m_database;
};

std::string textReport(const std::string& rom, const RomFacts& f) {
    const GameSettings& s = f.entry.settings;
    std::string text = rom + "\n";
    text += "  file: " + f.path + "\n";
    text += f.headerSkip ? format("  copier header: %u bytes\n", f.headerSkip)
                         : std::string("  copier header: none\n");
    text += format("  romSize: %u (%uk)\n", s.romSize, s.romSize / 1024);
    text += "  CRC: " + formatHex(s.crc, 8, HexLetters::Upper) + "\n";
    text += "  probed flags: " + formatHex(f.probeFlags, 8, HexLetters::Upper) + " (" +
            flagSummary(f.probeFlags) + ")\n";
    if (!f.entry.headerTitle.empty()) text += "  header title: " + f.entry.headerTitle + "\n";
    text += f.known ? "  database: settings stored for this CRC\n"
                    : "  database: nothing stored for this CRC; adding stores these defaults\n";
    text += describeSettings(s, "    ");
    return text;
}

} // namespace

int runShow(const StartFolder& start, const std::vector<std::string>& arguments, bool json,
            bool cleanTitles) {
    Intake intake(arguments, intakeOptions());
    if (!acceptedAll(intake, arguments.size())) return kExitFailed;

    // What adding gives depends on the database: one that is there but cannot be read would make
    // every game look new.
    SettingsDatabase database;
    if (DatabaseLoad loaded = database.Load(start.databasePath);
        loaded.status == DatabaseLoad::Status::Unreadable) {
        printError(format("can't read %s: %s", kDatabaseFileName, loaded.reason.c_str()));
        return kExitFailed;
    }

    // Read ahead on several threads and reported in argument order; a file that gives no scan
    // is reported with its reason.
    const TitleRule titleRule =
        cleanTitles || readCleanTitles(start.configPath) ? TitleRule::Clean : TitleRule::FileName;
    ReadOnlyLookup lookup(database);

    int status = kExitOk;
    Json reports = Json::array();
    for (size_t i = 0; i < intake.roms().size(); ++i) {
        const std::string& rom = intake.roms()[i].path;
        ScanResult scan = intake.take(i);
        if (!scan) {
            reportUnscannedRom(rom, scan);
            status = kExitFailed;
            continue;
        }
        RomFacts facts{scan->entry.path(), scan->entry.headerSkip, scan->probeFlags,
                       database.Find(scan->crc) != nullptr, GameEntry{}};
        facts.entry = entryFromScan(std::move(*scan), lookup, titleRule);
        if (!json) {
            printOut(textReport(rom, facts));
            continue;
        }
        const GameSettings& s = facts.entry.settings;
        reports.push_back(
            {{"rom", jsonText(rom)},
             {"file", jsonText(facts.path)},
             {"headerSkip", facts.headerSkip},
             {"romSize", s.romSize},
             {"crc", s.crc},
             {"probedFlags", jsonFlags(facts.probeFlags)},
             {"headerTitle",
              facts.entry.headerTitle.empty() ? Json(nullptr) : Json(jsonText(facts.entry.headerTitle))},
             {"inDatabase", facts.known},
             {"settings", jsonSettings(s)}});
    }
    if (json) printJson(jsonDocument({{"roms", std::move(reports)}}));
    return status;
}

} // namespace faldrane::cli
