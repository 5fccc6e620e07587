// The settings database: one GameSettings block per CRC-32, kept in the text file "faldrane.dat".
#pragma once

#include "../core/rom_probe.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace faldrane {

#ifdef _WIN32
constexpr std::string_view kDatabaseLineEnd = "\r\n";
#else
constexpr std::string_view kDatabaseLineEnd = "\n";
#endif

// How Load found the file.
struct DatabaseLoad {
    enum class Status {
        Missing,    // no file: the database is empty, the first save creates the file
        Loaded,     // the file was read whole
        Unreadable, // a file is there but could not be read whole; Save will not replace it
    };
    Status status = Status::Missing;
    std::string reason; // for Unreadable: "Permission denied", "is a folder", "out of memory", ...

    explicit operator bool() const { return status == Status::Loaded; }
};

// What Save did.
struct DatabaseSave {
    enum class Status {
        Saved,       // the file holds the database (or held it already)
        Unreadable,  // the file could not be read, at load or now: it was left as it is
        WriteFailed, // the new file could not be written: the earlier one is as it was
    };
    Status status = Status::Saved;
    std::string reason; // why the file could not be read, or written ("Permission denied")

    explicit operator bool() const { return status == Status::Saved; }
};

// ---- The grammar of database text, for the database and for the tools that look at a file ----

// The lines of database text as the reader takes them: LF ends a line, and a run of CRs right
// before it is line end too (a CR elsewhere is a character of the line). visit(number from 1,
// text without its line end, whether a newline followed).
void forEachDatabaseLine(
    std::string_view text,
    const std::function<void(size_t number, std::string_view line, bool hadNewline)>& visit);

// The records of database text in file order, one per CRC, as a load keeps them: the later line
// of a CRC, at its place. Linear in the text's length.
void forEachRecord(std::string_view text, const std::function<void(const GameSettings&)>& visit);

// What the reader makes of one line, beyond the record: what a check of the file reports.
struct LineCheck {
    size_t number = 0; // from 1
    std::string_view text;
    bool blank = false;                   // white space alone: no record, and nothing wrong
    std::optional<GameSettings> record;   // none: not a record
    std::optional<size_t> firstLineOfCrc; // an earlier line of the same CRC, which this one overrides
    std::string_view title;               // the title field as written, before the cut to 31
    // The first of the six number fields that is missing or does not read (0 flags ... 5
    // scrollOffset): it and the fields behind it read as 0. Its text, when it is there.
    std::optional<size_t> badField;
    std::optional<std::string_view> badFieldText; // none: the field is missing
    bool extraFields = false; // more fields than a record has, with no patch text among them
};
inline constexpr const char* kNumberFieldNames[] = {"flags",          "extraSettings", "scrollAddress",
                                                    "scrollAddress2", "scrollScale",   "scrollOffset"};

// Each line of database text, in order, with what the reader makes of it.
void checkDatabaseText(std::string_view text, const std::function<void(const LineCheck&)>& visit);

class SettingsDatabase : public SettingsLookup {
  public:
    // Reads the file into the index. A missing or unreadable file leaves the index as it is;
    // after an unreadable one, Save refuses to write until a later Load reads the file.
    DatabaseLoad Load(const std::string& path);
    // Parses database text (LF or CR LF lines) into the index; a later line of a CRC wins.
    void loadText(std::string_view text);

    const GameSettings* Find(uint32_t crc) const override;
    void Store(const GameSettings& settings) override;
    // Drops the block of crc; false when there is none. A save that merges the file's records
    // back in leaves it out, until a block is stored for it again.
    bool Remove(uint32_t crc);

    // Rewrites the file whole, sorted by title, through a temporary file and a rename, under
    // the file's lock. The file is read again first: when another process saved it since this
    // database read it, the file's records are kept and the blocks this run stored or changed
    // (those whose line differs from the file's line at load) replace theirs, and the removed
    // ones go; the index then holds what was written. A failed save leaves the earlier file as it was.
    DatabaseSave Save(const std::string& path);
    // The index as the file's text, lines ending with lineEnd.
    std::string saveText(std::string_view lineEnd = kDatabaseLineEnd) const;

    size_t size() const { return m_blocks.size(); }
    const std::map<uint32_t, GameSettings>& blocks() const { return m_blocks; }

    // One database line as the reader takes it (without its line end; hadNewline says whether
    // one followed). False when the line makes no record. An empty title field reads as an
    // empty title and the numbers behind it are still read, and a CRC of 0 followed by its '|'
    // is a record like any other, so that every record a save writes survives a load.
    static bool parseLine(std::string_view line, bool hadNewline, GameSettings& out);
    // One record as the writer lays it, ending with a newline ('\n').
    static std::string formatLine(const GameSettings& settings);

  private:
    // The blocks of the file's text now, with this index's changes since m_fileText on top.
    std::map<uint32_t, GameSettings> mergedWith(std::string_view fileNow) const;

    std::map<uint32_t, GameSettings> m_blocks;
    // The file's text as this database last read or wrote it: what its changes are measured
    // against, and how a save sees that another process wrote the file meanwhile.
    std::vector<uint8_t> m_fileText;
    // Why the last Load could not read the file; Save refuses while it is set.
    std::optional<std::string> m_unreadable;
    // The CRCs removed since they were read or stored.
    std::set<uint32_t> m_removed;
};

} // namespace faldrane
