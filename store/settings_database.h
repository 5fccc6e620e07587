// The settings database: one GameSettings block per CRC-32, kept in the text file "faldrane.dat".
#pragma once

#include "../core/rom_probe.h"

#include <cstdint>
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

class SettingsDatabase : public SettingsLookup {
  public:
    SettingsDatabase() = default;
    // A copy holds the same blocks and file state; it does not share the original's record of
    // file order, which points into the original's index.
    SettingsDatabase(const SettingsDatabase& other);
    SettingsDatabase& operator=(const SettingsDatabase& other);
    SettingsDatabase(SettingsDatabase&&) = default;
    SettingsDatabase& operator=(SettingsDatabase&&) = default;

    // Reads the file into the index. A missing or unreadable file leaves the index as it is;
    // after an unreadable one, Save refuses to write until a later Load reads the file.
    DatabaseLoad Load(const std::string& path);
    // Parses database text (LF or CR LF lines) into the index; a later line of a CRC wins.
    void loadText(std::string_view text);

    const GameSettings* Find(uint32_t crc) const override;
    void Store(const GameSettings& settings) override;
    // Drops the block of crc; false when there is none. The CRC is kept in removed() until a
    // block is stored for it again, so that a save that merges the file's records back in
    // leaves it out.
    bool Remove(uint32_t crc);
    const std::set<uint32_t>& removed() const { return m_removed; }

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
    // The blocks in the order a save writes them.
    std::vector<const GameSettings*> saveOrder() const;

    std::map<uint32_t, GameSettings> m_blocks;
    // The file's text as this database last read or wrote it: what its changes are measured
    // against, and how a save sees that another process wrote the file meanwhile.
    std::vector<uint8_t> m_fileText;
    // The blocks in the order of the file's lines, when the index holds one file's lines (read
    // into an empty index, or written by the last save), and the CRCs stored since. A file a
    // save wrote is in title order already, so the next save only checks that order and sorts
    // the blocks stored since into it. Empty when the index holds more than one file's lines.
    std::vector<const GameSettings*> m_fileOrder;
    std::vector<uint32_t> m_storedSinceLoad;
    // Why the last Load could not read the file; Save refuses while it is set.
    std::optional<std::string> m_unreadable;
    // The CRCs removed since they were read or stored.
    std::set<uint32_t> m_removed;
};

} // namespace faldrane
