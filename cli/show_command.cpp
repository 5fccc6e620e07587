// faldrane-cli show: what adding ROM files would give, without changing anything.
#include "commands.h"
#include "input_file.h"
#include "json_text.h"
#include "report.h"

#include "core/file_io.h"
#include "core/rom_probe.h"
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

std::optional<RomFacts> inspect(const std::string& rom, const SettingsDatabase& database, std::string& why) {
    if (std::optional<std::string> reason = unreadableReason(rom)) {
        why = *reason;
        return std::nullopt;
    }
    RomFacts facts;
    facts.path = absolutePath(rom);
    std::optional<std::pair<std::string, std::string>> parts = splitPath(facts.path);
    // Adding works on a copy, so that defaults stored for an unknown game go nowhere.
    SettingsDatabase scratch = database;
    std::optional<GameEntry> entry;
    if (parts && !parts->second.empty())
        entry = makeGameEntry(std::make_shared<const std::string>(parts->first), parts->second, scratch);
    FilePtr file = openRegularFile(facts.path);
    if (!entry || !file) {
        why = "not a ROM file that fits the image format";
        return std::nullopt;
    }
    facts.entry = std::move(*entry);
    facts.headerSkip = facts.entry.headerSkip;
    facts.probeFlags = probeRomHeader(file.get(), facts.headerSkip);
    facts.known = database.Find(facts.entry.settings.crc) != nullptr;
    return facts;
}

std::string textReport(const std::string& rom, const RomFacts& f) {
    const GameSettings& s = f.entry.settings;
    std::string text = rom + "\n";
    text += "  file: " + f.path + "\n";
    text += f.headerSkip ? format("  copier header: %u bytes\n", f.headerSkip)
                         : std::string("  copier header: none\n");
    text += format("  romSize: %u (%uk)\n", s.romSize, s.romSize / 1024);
    text += "  CRC: " + hex(s.crc, 8) + "\n";
    text += "  probed flags: " + hex(f.probeFlags, 8) + " (" + flagSummary(f.probeFlags) + ")\n";
    text += f.known ? "  database: settings stored for this CRC\n"
                    : "  database: nothing stored for this CRC; adding stores these defaults\n";
    text += describeSettings(s, "    ");
    return text;
}

void jsonSettings(JsonText& json, const GameSettings& s) {
    json.beginObject();
    json.key("title").value(s.titleText());
    json.key("flags").value(s.flags);
    json.key("flagNames").beginArray();
    for (const std::string& name : flagNames(s.flags))
        json.value(name);
    json.endArray();
    json.key("extraSettings").value(s.extraSettings);
    json.key("scrollAddress").value(s.scrollAddress);
    json.key("scrollAddress2").value(s.scrollAddress2);
    json.key("scrollScale").value(s.scrollScale);
    json.key("scrollOffset").value(s.scrollOffset);
    json.key("patched").value(s.patchText != nullptr);
    json.endObject();
}

} // namespace

int runShow(const StartFolder& start, const std::vector<std::string>& roms, bool json) {
    SettingsDatabase database;
    database.Load(start.databasePath);

    int status = kExitOk;
    JsonText out;
    out.beginArray();
    for (const std::string& rom : roms) {
        std::string why;
        std::optional<RomFacts> facts = inspect(rom, database, why);
        if (!facts) {
            printError(format("can't open ROM %s: %s", rom.c_str(), why.c_str()));
            status = kExitFailed;
            continue;
        }
        if (!json) {
            printOut(textReport(rom, *facts));
            continue;
        }
        const GameSettings& s = facts->entry.settings;
        out.beginObject();
        out.key("rom").value(rom);
        out.key("file").value(facts->path);
        out.key("headerSkip").value(facts->headerSkip);
        out.key("romSize").value(s.romSize);
        out.key("crc").value(s.crc);
        out.key("probedFlags").value(facts->probeFlags);
        out.key("inDatabase").value(facts->known);
        out.key("settings");
        jsonSettings(out, s);
        out.endObject();
    }
    out.endArray();
    if (json) printOut(out.text());
    return status;
}

} // namespace faldrane::cli
