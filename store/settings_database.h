// The settings database: one GameSettings block per CRC-32, kept in the text file "faldrane.dat".
#pragma once

#include "../core/rom_probe.h"

#include <cstdint>
#include <map>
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

class SettingsDatabase : public SettingsLookup {
  public:
    SettingsDatabase() = default;
    // A copy holds the same blocks; it does not share the original's record of file order.
    SettingsDatabase(const SettingsDatabase& other) : m_blocks(other.m_blocks), m_removed(other.m_removed) {}
    SettingsDatabase& operator=(const SettingsDatabase& other);
    SettingsDatabase(SettingsDatabase&&) = default;
    SettingsDatabase& operator=(SettingsDatabase&&) = default;

    // Reads the file; a missing or unreadable file leaves the index as it is. Returns whether
    // the file was read.
    bool Load(const std::string& path);
    // Parses database text (LF or CR LF lines) into the index; a later line of a CRC wins.
    void loadText(std::string_view text);

    const GameSettings* Find(uint32_t crc) const override;
    void Store(const GameSettings& settings) override;
    // Drops the block of crc; false when there is none. The CRC is kept in removed() until a
    // block is stored for it again, so that a save that merges the file's records back in
    // leaves it out.
    bool Remove(uint32_t crc);
    const std::set<uint32_t>& removed() const { return m_removed; }

    // Rewrites the file whole, sorted by title, through a temporary file and a rename: a failed
    // save leaves the earlier file as it was. Returns whether the file was written.
    bool Save(const std::string& path) const;
    // The file's text, lines ending with lineEnd.
    std::string saveText(std::string_view lineEnd = kDatabaseLineEnd) const;

    size_t size() const { return m_blocks.size(); }
    const std::map<uint32_t, GameSettings>& blocks() const { return m_blocks; }

    // One database line as the reader takes it (without its line end; hadNewline says whether
    // one followed). False when the line makes no record. An empty title field reads as an
    // empty title and the numbers behind it are still read, so that such a record survives a
    // save and a load.
    static bool parseLine(std::string_view line, bool hadNewline, GameSettings& out);
    // One record as the writer lays it, ending with a newline ('\n').
    static std::string formatLine(const GameSettings& settings);

  private:
    std::map<uint32_t, GameSettings> m_blocks;
    // The blocks of the one file loaded into an empty index, in the file's line order, and the
    // CRCs stored since. A file a save wrote is in title order already, so the next save only
    // checks that order and sorts the blocks stored since into it. Empty when the index holds
    // more than one file's lines; the save then sorts every block.
    std::vector<const GameSettings*> m_fileOrder;
    std::vector<uint32_t> m_storedSinceLoad;
    std::set<uint32_t> m_removed;
};

} // namespace faldrane
