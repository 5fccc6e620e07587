// faldrane-cli db: looking at the settings database, dropping records, merging others in and
// checking the file.
#include "commands.h"
#include "json_out.h"
#include "report.h"
#include "rom_arguments.h"

#include "app/output_check.h"
#include "core/file_info.h"
#include "core/number_text.h"
#include "core/patch_text.h"
#include "core/rom_probe.h"
#include "core/whole_file.h"
#include "store/config_file.h"
#include "store/settings_database.h"

#include <algorithm>
#include <map>
#include <memory>

namespace faldrane::cli {

namespace {

// Far above any database of real games, low enough to read whole.
constexpr uint64_t kMaxDatabaseSize = uint64_t{1} << 30;

// The database file read whole, or nullopt after reporting why it cannot be read.
std::optional<WholeFile> readDatabaseFile(const std::string& path) {
    WholeFile file = readWholeFile(path, kMaxDatabaseSize);
    if (file.status != WholeFile::Status::Read) {
        printError(format("can't read the database %s: %s", path.c_str(), file.reason.c_str()));
        return std::nullopt;
    }
    return file;
}

char foldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool containsFolded(std::string_view text, std::string_view pattern) {
    if (pattern.size() > text.size()) return false;
    for (size_t at = 0; at + pattern.size() <= text.size(); ++at) {
        size_t k = 0;
        while (k < pattern.size() && foldCase(text[at + k]) == foldCase(pattern[k]))
            ++k;
        if (k == pattern.size()) return true;
    }
    return false;
}

// The database a command writes, by the rule of every output: never a file it merges from, one
// of the program's other files or a ROM.
bool databaseWritable(const StartFolder& start, const std::string& path,
                      const std::vector<std::string>& inputs) {
    std::optional<OutputConflict> conflict =
        outputConflict(path, inputs, ownFiles(start.startDir, {kDatabaseFileName}));
    if (conflict) printError(outputRefused(path, *conflict, "an input of the merge (%s)"));
    return !conflict;
}

bool saveDatabase(SettingsDatabase& database, const std::string& path) {
    DatabaseSave saved = database.Save(path);
    if (saved) return true;
    if (saved.status == DatabaseSave::Status::Unreadable)
        printError(format("can't read the database %s: %s", path.c_str(), saved.reason.c_str()));
    else
        printError(cantWrite(path, saved.reason));
    return false;
}

} // namespace

int runDbList(const std::string& databasePath, const std::optional<std::string>& pattern, bool json) {
    std::optional<WholeFile> file = readDatabaseFile(databasePath);
    if (!file) return kExitFailed;
    // Each record printed as it is read, so that the listing of a file of any length takes the
    // memory of the file alone.
    std::optional<JsonArrayStream> records;
    if (json) records.emplace(Json{{"database", jsonText(databasePath)}}, "records", printJson);
    size_t listed = 0;
    forEachRecord(file->text(), [&](const GameSettings& record) {
        if (pattern && !containsFolded(record.titleText(), *pattern)) return;
        ++listed;
        if (records)
            records->add(jsonSettings(record));
        else
            printOut("CRC " + formatHex(record.crc, 8, HexLetters::Upper) + "\n" +
                     describeSettings(record, "  "));
    });
    if (records) records->finish();
    if (pattern && listed == 0)
        printError(format("no title in %s contains \"%s\"", databasePath.c_str(), pattern->c_str()));
    return kExitOk;
}

int runDbRemove(const StartFolder& start, const std::string& databasePath,
                const std::vector<std::string>& items) {
    if (!databaseWritable(start, databasePath, {})) return kExitFailed;
    // Every item is made a CRC first: a name that is neither a ROM (as build takes ROMs, folders
    // and archives opened up) nor a CRC stops the command before the database is touched.
    std::vector<std::pair<std::string, uint32_t>> crcs;
    for (const std::string& item : items) {
        // A CRC as the user writes it: hexadecimal digits, with or without 0x.
        std::optional<uint32_t> crc;
        if (unreadableReason(item) && lookUpFile(item).kind != FileKind::Folder)
            crc = readStrictNumber(item, 0, UINT32_MAX, HexLetters::Upper, 16).value;
        if (crc) {
            crcs.emplace_back(item, *crc);
            continue;
        }
        std::optional<std::vector<NamedScan>> scans = scanRomArguments({item});
        if (!scans) return kExitFailed;
        for (const NamedScan& named : *scans)
            crcs.emplace_back(named.path, named.scan.crc);
    }
    if (std::optional<std::string> why = unreadableReason(databasePath)) {
        printError(format("can't read the database %s: %s", databasePath.c_str(), why->c_str()));
        return kExitFailed;
    }
    SettingsDatabase database;
    if (DatabaseLoad loaded = database.Load(databasePath); !loaded) {
        printError(format("can't read the database %s: %s", databasePath.c_str(), loaded.reason.c_str()));
        return kExitFailed;
    }
    int status = kExitOk;
    std::string out;
    size_t removed = 0;
    for (const auto& [item, crc] : crcs) {
        const GameSettings* block = database.Find(crc);
        if (!block) {
            printError(format("%s: no record of CRC %s in %s", item.c_str(),
                              formatHex(crc, 8, HexLetters::Upper).c_str(), databasePath.c_str()));
            status = kExitFailed;
            continue;
        }
        out += format("removed CRC %s (%s)\n", formatHex(crc, 8, HexLetters::Upper).c_str(),
                      std::string(block->titleText()).c_str());
        database.Remove(crc);
        ++removed;
    }
    if (removed > 0 && !saveDatabase(database, databasePath)) return kExitFailed;
    printOut(out);
    return status;
}

int runDbMerge(const StartFolder& start, const std::string& databasePath,
               const std::vector<std::string>& others, bool replace) {
    if (!databaseWritable(start, databasePath, others)) return kExitFailed;
    // Every source is read before anything changes; their records are then taken one by one.
    std::vector<WholeFile> sources;
    for (const std::string& other : others) {
        std::optional<WholeFile> file = readDatabaseFile(other);
        if (!file) return kExitFailed;
        sources.push_back(std::move(*file));
    }
    // A missing database is an empty one; one that is there but cannot be read is never replaced.
    SettingsDatabase database;
    if (DatabaseLoad loaded = database.Load(databasePath);
        loaded.status == DatabaseLoad::Status::Unreadable) {
        printError(format("can't read the database %s: %s", databasePath.c_str(), loaded.reason.c_str()));
        return kExitFailed;
    }
    size_t added = 0, replaced = 0, kept = 0;
    for (WholeFile& source : sources) {
        // Taken in CRC order, the database's index is walked along; in the file's order each
        // record would take a walk of its own down it.
        std::vector<GameSettings> records;
        forEachRecord(source.text(), [&records](const GameSettings& record) { records.push_back(record); });
        source = WholeFile{}; // its text is not needed again
        std::sort(records.begin(), records.end(),
                  [](const GameSettings& a, const GameSettings& b) { return a.crc < b.crc; });
        for (const GameSettings& block : records) {
            const GameSettings* mine = database.Find(block.crc);
            if (!mine) {
                database.Store(block);
                ++added;
            } else if (replace &&
                       SettingsDatabase::formatLine(*mine) != SettingsDatabase::formatLine(block)) {
                database.Store(block);
                ++replaced;
            } else {
                ++kept;
            }
        }
    }
    if (added + replaced > 0 && !saveDatabase(database, databasePath)) return kExitFailed;
    printOut(format("%s: %zu added, %zu replaced, %zu kept\n", databasePath.c_str(), added, replaced, kept));
    return kExitOk;
}

int runDbCheck(const std::string& databasePath, const std::vector<std::string>& roms) {
    // The ROMs given, folders and archives as build takes them, tell the length of their data,
    // against which patch texts are checked.
    std::map<uint32_t, std::pair<std::string, uint32_t>> known;
    if (!roms.empty()) {
        std::optional<std::vector<NamedScan>> scans = scanRomArguments(roms);
        if (!scans) return kExitFailed;
        for (const NamedScan& named : *scans)
            known[named.scan.crc] = {named.path, named.scan.entry.settings.romSize};
    }
    std::optional<WholeFile> file = readDatabaseFile(databasePath);
    if (!file) return kExitFailed;

    std::string out;
    size_t problems = 0, records = 0;
    auto report = [&](size_t line, const std::string& message) {
        out += format("%s:%zu: %s\n", databasePath.c_str(), line, message.c_str());
        ++problems;
    };
    checkDatabaseText(file->text(), [&](const LineCheck& line) {
        if (line.blank) return;
        if (!line.record) {
            report(line.number, "not a record: \"" + std::string(line.text.substr(0, 40)) +
                                    (line.text.size() > 40 ? "...\"" : "\""));
            return;
        }
        const GameSettings& s = *line.record;
        ++records;
        if (line.firstLineOfCrc)
            report(line.number,
                   format("CRC %s again (first on line %zu); this later line is the one that counts",
                          formatHex(s.crc, 8, HexLetters::Upper).c_str(), *line.firstLineOfCrc));
        if (line.title.size() > kMaxTitleLength)
            report(line.number,
                   format("the title \"%.*s\" is longer than %zu characters; it is kept as \"%s\"",
                          static_cast<int>(line.title.size()), line.title.data(), kMaxTitleLength,
                          std::string(s.titleText()).c_str()));
        // A number field that is missing or does not read leaves it and every field behind it 0:
        // what a '|' in a title does.
        if (line.badField && !line.badFieldText)
            report(line.number, format("no %s field: it and the fields after it read as 0",
                                       kNumberFieldNames[*line.badField]));
        else if (line.badField)
            report(line.number,
                   format("the %s field \"%.*s\" is not a number: it and the fields after it "
                          "read as 0 (a '|' in the title?)",
                          kNumberFieldNames[*line.badField], static_cast<int>(line.badFieldText->size()),
                          line.badFieldText->data()));
        if (line.extraFields)
            report(line.number, "more fields than a record has, with no patch text among them (a '|' in "
                                "the title?)");
        if (s.patchText) {
            auto rom = known.find(s.crc);
            std::string upper = *s.patchText;
            upperCaseInPlace(upper);
            uint64_t end = patchTextEnd(upper);
            if (end == 0)
                report(line.number, "the patch text writes nothing");
            else if (rom != known.end() && end > rom->second.second)
                report(line.number,
                       format("the patch text writes up to offset 0x%llX, past the %u bytes of %s",
                              static_cast<unsigned long long>(end - 1), rom->second.second,
                              rom->second.first.c_str()));
        }
    });
    out += format("%s: %zu %s, %zu %s\n", databasePath.c_str(), records, records == 1 ? "record" : "records",
                  problems, problems == 1 ? "problem" : "problems");
    printOut(out);
    return problems == 0 ? kExitOk : kExitFailed;
}

} // namespace faldrane::cli
