#include "store/settings_database.h"

#include "core/clean_title.h"
#include "core/game_entry.h"
#include "core/number_text.h"
#include "core/whole_file.h"
#include "store/locked_file.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace faldrane {

namespace {

// Asks for the cache line at p ahead of its use, where the visits jump around memory.
void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

std::string_view textOf(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A cursor over one line that reads fields by the rules of the scanf family's "%x", "%[^|]"
// and literal characters. The line is a view, so NULs and any length are fine.
class LineScanner {
  public:
    explicit LineScanner(std::string_view line) : m_line(line) {}

    // "%x": white space, optional sign, optional 0x, hex digits; the value modulo 2^32.
    bool hex(uint32_t& out) {
        ScannedNumber number;
        if (!scanNumber(m_line, m_at, 16, number)) return false;
        out = number.value();
        return true;
    }

    // "%[^|]": one or more characters other than '|', nothing skipped.
    bool notBar(std::string_view& out) {
        size_t bar = std::min(m_line.find('|', m_at), m_line.size());
        if (bar == m_at) return false;
        out = m_line.substr(m_at, bar - m_at);
        m_at = bar;
        return true;
    }

    bool literal(char c) {
        if (!next(c)) return false;
        ++m_at;
        return true;
    }

    bool next(char c) const { return m_at < m_line.size() && m_line[m_at] == c; }

  private:
    std::string_view m_line;
    size_t m_at = 0;
};

// Reads the CRC a line's record is filed under; false for a line that makes no record: it does
// not begin with a hexadecimal number, or the number is 0 without the '|' that the writer puts
// behind a record's CRC (a blank line or a stray "0" is no record of CRC 0).
bool recordCrc(LineScanner& scan, uint32_t& crc) {
    return scan.hex(crc) && (crc != 0 || scan.next('|'));
}

// One record laid out by "%08X|%s|%X|%X|%X|%X|%X|%X%s", the final newline as lineEnd.
void appendRecord(std::string& text, const GameSettings& s, std::string_view lineEnd) {
    char digits[16];
    text.append(digits, putHex(digits, s.crc, 8, HexLetters::Upper));
    text += '|';
    // A '|' or line end would split the record when it is read back.
    const size_t title = text.size();
    text += s.titleText();
    std::replace_if(
        text.begin() + static_cast<std::ptrdiff_t>(title), text.end(),
        [](char c) { return c == '|' || c == '\r' || c == '\n'; }, ' ');
    const uint32_t numbers[] = {s.flags,
                                s.extraSettings,
                                s.scrollAddress,
                                s.scrollAddress2,
                                static_cast<uint32_t>(s.scrollScale),
                                static_cast<uint32_t>(s.scrollOffset)};
    for (uint32_t n : numbers) {
        text += '|';
        text.append(digits, putHex(digits, n, 1, HexLetters::Upper));
    }
    if (s.patchText) {
        std::string_view patch = *s.patchText;
        // The text carries its line's newline; written with this file's line end. CRs right
        // before it would read back as line end, so they go now (a patch ignores them anyway).
        if (!patch.empty() && patch.back() == '\n') patch.remove_suffix(1);
        while (!patch.empty() && patch.back() == '\r')
            patch.remove_suffix(1);
        text += patch;
    }
    text += lineEnd;
}

// The sort key of a block: the first 32 bytes of the title's readerSortKey, as compareTitles
// orders titles, padded with NULs (which no title holds, so a prefix comes first) and read as
// four big-endian words, which compare as the bytes do. Keys whose first 32 bytes are equal are
// told apart by compareTitles (a longer key, or titles that read alike), then by CRC.
struct SortItem {
    std::array<uint64_t, kTitleSize / 8> key;
    uint32_t crc;
    const GameSettings* block;

    explicit SortItem(const GameSettings& b) : key{}, crc(b.crc), block(&b) {
        std::string_view title = b.titleText();
        const bool ascii = std::all_of(title.begin(), title.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        std::string readerKey;
        if (!ascii) title = readerKey = readerSortKey(title);
        for (size_t i = 0; i < title.size() && i < kTitleSize; ++i) {
            auto c = static_cast<unsigned char>(title[i]);
            if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
            key[i / 8] |= uint64_t{c} << (56 - 8 * (i % 8));
        }
    }

    friend bool operator<(const SortItem& a, const SortItem& b) {
        for (size_t w = 0; w < a.key.size(); ++w)
            if (a.key[w] != b.key[w]) return a.key[w] < b.key[w];
        if (int c = compareTitles(a.block->titleText(), b.block->titleText())) return c < 0;
        return a.crc < b.crc;
    }
};

// The blocks as text, in the order given.
std::string textInOrder(const std::vector<const GameSettings*>& order, std::string_view lineEnd) {
    std::string text;
    text.reserve(order.size() * (8 + 1 + kMaxTitleLength + 6 * 9 + lineEnd.size()));
    // The blocks lie in memory in CRC order and are visited in title order: fetch a few ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) {
            prefetch(order[i + kAhead]);
            prefetch(reinterpret_cast<const char*>(order[i + kAhead]) + sizeof(GameSettings) - 1);
        }
        appendRecord(text, *order[i], lineEnd);
    }
    return text;
}

// Every block of the index in title order.
std::vector<const GameSettings*> sortedBlocks(const std::map<uint32_t, GameSettings>& blocks) {
    std::vector<SortItem> items;
    items.reserve(blocks.size());
    for (const auto& [crc, block] : blocks)
        items.emplace_back(block);
    std::sort(items.begin(), items.end());
    std::vector<const GameSettings*> order;
    order.reserve(items.size());
    for (const SortItem& item : items)
        order.push_back(item.block);
    return order;
}

struct LineRef {
    uint32_t crc;
    uint32_t rank; // the line's place among the record lines of the text
    size_t begin;
    size_t length;
};

// Stable sort by CRC, four passes of eight bits, so that the lines of one CRC keep file order.
void sortByCrc(std::vector<LineRef>& refs) {
    std::vector<LineRef> scratch(refs.size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[257] = {};
        for (const LineRef& r : refs)
            ++counts[((r.crc >> shift) & 0xFF) + 1];
        for (int d = 0; d < 256; ++d)
            counts[d + 1] += counts[d];
        for (const LineRef& r : refs)
            scratch[counts[(r.crc >> shift) & 0xFF]++] = r;
        refs.swap(scratch);
    }
}

} // namespace

bool SettingsDatabase::parseLine(std::string_view line, bool hadNewline, GameSettings& out) {
    out = GameSettings{};
    LineScanner scan(line);
    std::string_view title;
    uint32_t numbers[6] = {};
    if (!recordCrc(scan, out.crc)) return false;
    if (scan.literal('|')) {
        // An empty title field reads as an empty title and reading goes on: the writer lays out
        // an empty title that way, and stopping would lose the numbers behind it.
        scan.notBar(title);
        for (uint32_t& n : numbers)
            if (!scan.literal('|') || !scan.hex(n)) break;
    }
    out.setTitle(title);
    out.flags = numbers[0];
    out.extraSettings = numbers[1];
    out.scrollAddress = numbers[2];
    out.scrollAddress2 = numbers[3];
    out.scrollScale = static_cast<int32_t>(numbers[4]);
    out.scrollOffset = static_cast<int32_t>(numbers[5]);

    // The patch field is found on the raw line, whatever the fields above made of it.
    size_t bar = line.rfind('|');
    if (bar != std::string_view::npos) {
        std::string_view tail = line.substr(bar);
        if (tail.find('=') != std::string_view::npos)
            out.patchText = std::make_shared<std::string>(std::string(tail) + (hadNewline ? "\n" : ""));
    }
    return true;
}

std::string SettingsDatabase::formatLine(const GameSettings& settings) {
    std::string line;
    appendRecord(line, settings, "\n");
    return line;
}

SettingsDatabase::SettingsDatabase(const SettingsDatabase& other)
    : m_blocks(other.m_blocks), m_fileText(other.m_fileText), m_unreadable(other.m_unreadable),
      m_removed(other.m_removed) {}

SettingsDatabase& SettingsDatabase::operator=(const SettingsDatabase& other) {
    if (this != &other) {
        m_blocks = other.m_blocks;
        m_fileText = other.m_fileText;
        m_unreadable = other.m_unreadable;
        m_removed = other.m_removed;
        m_fileOrder.clear();
        m_storedSinceLoad.clear();
    }
    return *this;
}

void SettingsDatabase::loadText(std::string_view text) {
    // First only the CRC of each line, then each CRC's last line parsed whole in ascending CRC
    // order: the blocks enter the tree at its end and lie in memory in CRC order, where a file
    // in title order would have them go in at random places of the tree; and lines that a
    // later one overrides are never parsed further.
    std::vector<LineRef> refs;
    refs.reserve(text.size() / 48 + 1);
    for (size_t at = 0; at < text.size();) {
        size_t newline = text.find('\n', at);
        bool hadNewline = newline != std::string_view::npos;
        size_t length = (hadNewline ? newline : text.size()) - at;
        // CR LF reads as LF, and so does a run of CRs before the LF: were one of them kept,
        // each save and load would move it into the line's last field. A CR elsewhere stays.
        while (hadNewline && length > 0 && text[at + length - 1] == '\r')
            --length;
        uint32_t crc = 0;
        if (LineScanner scan(text.substr(at, length)); recordCrc(scan, crc))
            refs.push_back({crc, static_cast<uint32_t>(refs.size()), at, length});
        at = hadNewline ? newline + 1 : text.size();
    }
    sortByCrc(refs);

    // Line order is kept only for one file's lines, and only while the ranks are distinct.
    const bool keepOrder = m_blocks.empty() && refs.size() <= UINT32_MAX;
    m_fileOrder.assign(keepOrder ? refs.size() : 0, nullptr);
    m_storedSinceLoad.clear();
    // Lines are visited in CRC order, all over the text: fetch the coming ones early.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < refs.size(); ++i) {
        if (i + kAhead < refs.size()) {
            prefetch(text.data() + refs[i + kAhead].begin);
            prefetch(text.data() + refs[i + kAhead].begin + 63);
        }
        const LineRef& r = refs[i];
        if (i + 1 < refs.size() && refs[i + 1].crc == r.crc) continue; // the later line wins
        // Only a line reaching the end of the text can lack its newline.
        const bool hadNewline = r.begin + r.length != text.size();
        auto it = m_blocks.insert_or_assign(m_blocks.end(), r.crc, GameSettings{});
        parseLine(text.substr(r.begin, r.length), hadNewline, it->second);
        if (keepOrder) m_fileOrder[r.rank] = &it->second;
    }
    // Lines overridden by a later line of their CRC left no block.
    std::erase(m_fileOrder, nullptr);
}

DatabaseLoad SettingsDatabase::Load(const std::string& path) {
    WholeFile file = readWholeFile(path);
    switch (file.status) {
    case WholeFile::Status::Missing:
        m_unreadable.reset();
        m_fileText.clear();
        return {DatabaseLoad::Status::Missing, {}};
    case WholeFile::Status::Unreadable:
        m_unreadable = file.reason;
        return {DatabaseLoad::Status::Unreadable, file.reason};
    case WholeFile::Status::Read:
        break;
    }
    m_unreadable.reset();
    m_fileText = std::move(file.bytes);
    loadText(textOf(m_fileText));
    return {DatabaseLoad::Status::Loaded, {}};
}

const GameSettings* SettingsDatabase::Find(uint32_t crc) const {
    auto it = m_blocks.find(crc);
    return it == m_blocks.end() ? nullptr : &it->second;
}

void SettingsDatabase::Store(const GameSettings& settings) {
    // The title is copied first: settings may be the stored block itself.
    std::string title(settings.titleText());
    GameSettings& block = m_blocks[settings.crc];
    block = settings;
    // Keep the index free of titles that would not survive a save and a load.
    block.setTitle(title);
    if (!m_fileOrder.empty()) m_storedSinceLoad.push_back(settings.crc);
    m_removed.erase(settings.crc);
}

bool SettingsDatabase::Remove(uint32_t crc) {
    auto it = m_blocks.find(crc);
    if (it == m_blocks.end()) return false;
    std::erase(m_fileOrder, &it->second);
    std::erase(m_storedSinceLoad, crc);
    m_blocks.erase(it);
    m_removed.insert(crc);
    return true;
}

std::vector<const GameSettings*> SettingsDatabase::saveOrder() const {
    if (m_fileOrder.empty()) return sortedBlocks(m_blocks);
    // The file's blocks that were not stored since, in file order; when that is title order,
    // the blocks stored since are sorted and merged into it.
    std::vector<uint32_t> stored = m_storedSinceLoad;
    std::sort(stored.begin(), stored.end());
    stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
    std::vector<SortItem> items;
    items.reserve(m_blocks.size());
    constexpr size_t kAhead = 8; // the blocks lie in memory in CRC order: fetch a few ahead
    for (size_t i = 0; i < m_fileOrder.size(); ++i) {
        if (i + kAhead < m_fileOrder.size()) prefetch(m_fileOrder[i + kAhead]);
        const GameSettings& block = *m_fileOrder[i];
        if (!std::binary_search(stored.begin(), stored.end(), block.crc)) items.emplace_back(block);
    }
    if (!std::is_sorted(items.begin(), items.end())) return sortedBlocks(m_blocks);
    const auto run = static_cast<std::ptrdiff_t>(items.size());
    for (uint32_t crc : stored)
        items.emplace_back(m_blocks.at(crc));
    if (items.size() != m_blocks.size()) return sortedBlocks(m_blocks);
    std::sort(items.begin() + run, items.end());
    std::inplace_merge(items.begin(), items.begin() + run, items.end());
    std::vector<const GameSettings*> order;
    order.reserve(items.size());
    for (const SortItem& item : items)
        order.push_back(item.block);
    return order;
}

std::string SettingsDatabase::saveText(std::string_view lineEnd) const {
    return textInOrder(saveOrder(), lineEnd);
}

std::map<uint32_t, GameSettings> SettingsDatabase::mergedWith(std::string_view fileNow) const {
    SettingsDatabase now, before;
    now.loadText(fileNow);
    before.loadText(textOf(m_fileText));
    for (const auto& [crc, block] : m_blocks) {
        const std::string line = formatLine(block);
        const GameSettings* old = before.Find(crc);
        const GameSettings* theirs = now.Find(crc);
        // A block this run stored or changed wins; one the file holds unchanged stays this
        // index's block, which keeps its patch text shared with the entries made from it.
        if (!old || formatLine(*old) != line || (theirs && formatLine(*theirs) == line))
            now.m_blocks.insert_or_assign(crc, block);
    }
    for (uint32_t crc : m_removed)
        now.m_blocks.erase(crc);
    return std::move(now.m_blocks);
}

DatabaseSave SettingsDatabase::Save(const std::string& path) {
    if (m_unreadable) return {DatabaseSave::Status::Unreadable, *m_unreadable};
    std::optional<std::map<uint32_t, GameSettings>> merged;
    std::vector<const GameSettings*> order;
    std::string unchanged; // the file's text when it holds what the save would write
    FileUpdate update = updateFileLocked(
        path,
        [&](std::optional<std::string_view> fileNow) -> std::optional<std::string> {
            std::string_view current = fileNow.value_or(std::string_view());
            if (current != textOf(m_fileText)) {
                merged = mergedWith(current);
                order = sortedBlocks(*merged);
            } else {
                order = saveOrder();
            }
            std::string text = textInOrder(order, kDatabaseLineEnd);
            if (fileNow && text == current) {
                unchanged = std::move(text);
                return std::nullopt;
            }
            return text;
        },
        true);
    switch (update.status) {
    case FileUpdate::Status::Unreadable:
        return {DatabaseSave::Status::Unreadable, update.reason};
    case FileUpdate::Status::WriteFailed:
        return {DatabaseSave::Status::WriteFailed, update.reason};
    case FileUpdate::Status::Unchanged:
    case FileUpdate::Status::Written:
        break;
    }
    // The index is the file now, and its blocks are in the file's order. (Moving a map keeps its
    // nodes, so order still points at them.)
    if (merged) m_blocks = std::move(*merged);
    const std::string& written = update.status == FileUpdate::Status::Written ? update.text : unchanged;
    m_fileText.assign(written.begin(), written.end());
    m_fileOrder = std::move(order);
    m_storedSinceLoad.clear();
    return {DatabaseSave::Status::Saved, {}};
}

} // namespace faldrane
