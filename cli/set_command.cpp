// faldrane-cli set: the entry editor's commit for one game or several, into the settings database.
#include "commands.h"
#include "report.h"
#include "rom_arguments.h"

#include "core/number_text.h"
#include "core/rom_probe.h"
#include "store/config_file.h"
#include "store/settings_database.h"

#include <memory>
#include <vector>

namespace faldrane::cli {

namespace {

struct NumberField {
    const char* option;
    const std::optional<std::string>* text;
    int64_t min, max;
    std::optional<uint32_t> value;
};

// The editor's commit of the given options into one game's settings.
void applyOptions(GameSettings& s, const SetOptions& options, const NumberField (&fields)[6]) {
    if (options.title) {
        if (options.title->size() > kMaxTitleLength)
            printWarning(format("the title is cut to its first %zu characters", kMaxTitleLength));
        s.setTitle(*options.title);
    }
    if (fields[0].value) s.scrollAddress = *fields[0].value;
    if (fields[1].value) s.scrollAddress2 = *fields[1].value;
    if (fields[2].value) s.scrollScale = static_cast<int32_t>(*fields[2].value);
    if (fields[3].value) s.scrollOffset = static_cast<int32_t>(*fields[3].value);
    if (fields[4].value) s.extraSettings = *fields[4].value;
    // The commit rebuilds the flag word: "More settings" on top, the check boxes below, bits 5
    // to 15 cleared; PAL cannot be changed and keeps what the entry had.
    uint32_t more = fields[5].value ? *fields[5].value : moreSettings(s.flags);
    auto flag = [&](const std::optional<bool>& given, uint32_t bit) {
        return given ? *given : (s.flags & bit) != 0;
    };
    s.flags = composeFlags(more, flag(options.mode21, FLAG_MODE21), (s.flags & FLAG_PAL) != 0,
                           flag(options.sram, FLAG_SRAM), flag(options.difference, FLAG_DIFFERENCE),
                           flag(options.sixteenBit, FLAG_16BIT));
}

} // namespace

int runSet(const StartFolder& start, const SetOptions& options) {
    if (options.title && options.roms.size() > 1) {
        printError("--title names one game: give it with one ROM file, not several");
        return kExitUsage;
    }
    // Every number is read whole before anything changes (see kStrictNumberHelp).
    NumberField fields[] = {
        {"--scroll-address", &options.scrollAddress, kMin32, kMax32, {}},
        {"--scroll-address2", &options.scrollAddress2, kMin32, kMax32, {}},
        {"--scale", &options.scale, kMin32, kMax32, {}},
        {"--offset", &options.offset, kMin32, kMax32, {}},
        {"--extra", &options.extra, kMin32, kMax32, {}},
        {"--more", &options.more, 0, 0xFFFF, {}},
    };
    for (NumberField& field : fields) {
        if (!*field.text) continue;
        FieldNumber number = readStrictNumber(**field.text, field.min, field.max, HexLetters::Upper);
        field.value = number.value;
        if (!field.value) {
            printError(format("%s: %s", field.option, number.why.c_str()));
            return kExitUsage;
        }
    }

    // Every ROM is read before any is changed, so that a bad one leaves the database as it was.
    SettingsDatabase database;
    if (DatabaseLoad loaded = database.Load(start.databasePath);
        loaded.status == DatabaseLoad::Status::Unreadable) {
        printError(format("can't read %s: %s", kDatabaseFileName, loaded.reason.c_str()));
        return kExitFailed;
    }
    // The ROMs as build takes them: folders and archives opened up, files that are not ROMs refused.
    std::optional<std::vector<NamedScan>> scans = scanRomArguments(options.roms);
    if (!scans) return kExitFailed;
    if (options.title && scans->size() > 1) {
        printError("--title names one game: the ROM files given hold several");
        return kExitUsage;
    }
    std::vector<GameEntry> entries;
    for (NamedScan& named : *scans) {
        entries.push_back(entryFromScan(std::move(named.scan), database));
        applyOptions(entries.back().settings, options, fields);
        database.Store(entries.back().settings);
    }
    if (DatabaseSave saved = database.Save(start.databasePath); !saved) {
        if (saved.status == DatabaseSave::Status::Unreadable)
            printError(format("can't read %s: %s", kDatabaseFileName, saved.reason.c_str()));
        else
            printError(cantWrite(start.databasePath, saved.reason));
        return kExitFailed;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const GameSettings& s = entries[i].settings;
        printOut((*scans)[i].path + " (CRC " + formatHex(s.crc, 8, HexLetters::Upper) + ")\n" +
                 describeSettings(s, "  "));
    }
    return kExitOk;
}

} // namespace faldrane::cli
