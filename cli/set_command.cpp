// faldrane-cli set: the entry editor's commit for one game, into the settings database.
#include "commands.h"
#include "input_file.h"
#include "report.h"

#include "core/file_io.h"
#include "core/number_text.h"
#include "core/rom_probe.h"
#include "store/config_file.h"
#include "store/settings_database.h"

#include <memory>

namespace faldrane::cli {

namespace {

struct NumberField {
    const char* option;
    const std::optional<std::string>* text;
    std::optional<uint32_t> value;
};

} // namespace

int runSet(const StartFolder& start, const SetOptions& options) {
    // Numbers are read as the editor reads its fields ("%i": decimal, 0x hexadecimal, leading 0
    // octal, text after the number ignored). Where the editor would silently keep the old value,
    // the command line refuses before changing anything.
    NumberField fields[] = {
        {"--scroll-address", &options.scrollAddress, {}},
        {"--scroll-address2", &options.scrollAddress2, {}},
        {"--scale", &options.scale, {}},
        {"--offset", &options.offset, {}},
        {"--extra", &options.extra, {}},
        {"--more", &options.more, {}},
    };
    for (NumberField& field : fields) {
        if (!*field.text) continue;
        field.value = readFieldInteger(**field.text);
        if (!field.value) {
            printError(format("%s: \"%s\" is not a number", field.option, (*field.text)->c_str()));
            return kExitUsage;
        }
    }

    if (std::optional<std::string> why = unreadableReason(options.rom)) {
        printError(format("can't open ROM %s: %s", options.rom.c_str(), why->c_str()));
        return kExitFailed;
    }
    SettingsDatabase database;
    if (DatabaseLoad loaded = database.Load(start.databasePath); loaded.status == DatabaseLoad::Status::Unreadable) {
        printError(format("can't read %s: %s", kDatabaseFileName, loaded.reason.c_str()));
        return kExitFailed;
    }
    std::optional<std::pair<std::string, std::string>> parts = splitPath(absolutePath(options.rom));
    std::optional<GameEntry> entry;
    if (parts && !parts->second.empty())
        entry = makeGameEntry(std::make_shared<const std::string>(parts->first), parts->second, database);
    if (!entry) {
        printError(
            format("can't read ROM %s: not a ROM file that fits the image format", options.rom.c_str()));
        return kExitFailed;
    }

    GameSettings& s = entry->settings;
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
    database.Store(s);

    if (DatabaseSave saved = database.Save(start.databasePath); !saved) {
        if (saved.status == DatabaseSave::Status::Unreadable)
            printError(format("can't read %s: %s", kDatabaseFileName, saved.reason.c_str()));
        else
            printError(format("Can't write to %s.", start.databasePath.c_str()));
        return kExitFailed;
    }
    printOut(options.rom + " (CRC " + hex(s.crc, 8) + ")\n" + describeSettings(s, "  "));
    return kExitOk;
}

} // namespace faldrane::cli
