#include "store/settings_database.h"

#include "core/clean_title.h"
#include "core/game_entry.h"
#include "core/number_text.h"
#include "core/whole_file.h"
#include "store/locked_file.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <utility>

namespace faldrane {

namespace {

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
    // As setTitle keeps it, also for a block whose title was filled otherwise.
    const auto title = static_cast<std::ptrdiff_t>(text.size());
    text += s.titleText();
    std::transform(text.begin() + title, text.end(), text.begin() + title, titleCharacter);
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

// The blocks as text, in title order (compareTitles), blocks of equal titles in CRC order.
std::string textInOrder(const std::map<uint32_t, GameSettings>& blocks, std::string_view lineEnd) {
    // Sorted by copies of the titles: the blocks lie all over memory, and a sort that looked
    // at them through pointers would wait for memory at each of its comparisons.
    struct Titled {
        std::array<char, kTitleSize> title;
        uint8_t length;
        const GameSettings* block;
        std::string_view text() const { return {title.data(), length}; }
    };
    std::vector<Titled> order;
    order.reserve(blocks.size());
    for (const auto& [crc, block] : blocks)
        order.push_back({block.title, static_cast<uint8_t>(block.titleText().size()), &block});
    std::stable_sort(order.begin(), order.end(),
                     [](const Titled& a, const Titled& b) { return compareTitles(a.text(), b.text()) < 0; });
    std::string text;
    text.reserve(order.size() * (8 + 1 + kMaxTitleLength + 6 * 9 + lineEnd.size()));
    for (const Titled& item : order)
        appendRecord(text, *item.block, lineEnd);
    return text;
}

} // namespace

void forEachDatabaseLine(
    std::string_view text,
    const std::function<void(size_t number, std::string_view line, bool hadNewline)>& visit) {
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t newline = text.find('\n', at);
        const bool hadNewline = newline != std::string_view::npos;
        size_t length = (hadNewline ? newline : text.size()) - at;
        // CR LF reads as LF, and so does a run of CRs before the LF: were one of them kept,
        // each save and load would move it into the line's last field.
        while (hadNewline && length > 0 && text[at + length - 1] == '\r')
            --length;
        visit(++number, text.substr(at, length), hadNewline);
        at = hadNewline ? newline + 1 : text.size();
    }
}

void forEachRecord(std::string_view text, const std::function<void(const GameSettings&)>& visit) {
    // First the CRC of each record line, to find the lines that a later line of their CRC
    // overrides; then the records of the others, parsed in file order.
    std::vector<std::pair<uint32_t, size_t>> lines; // (CRC, place among the record lines)
    lines.reserve(text.size() / 48 + 1);
    forEachDatabaseLine(text, [&lines](size_t, std::string_view line, bool) {
        LineScanner scan(line);
        uint32_t crc = 0;
        if (recordCrc(scan, crc)) lines.emplace_back(crc, lines.size());
    });
    std::sort(lines.begin(), lines.end());
    std::vector<bool> overridden(lines.size());
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].first == lines[i - 1].first) overridden[lines[i - 1].second] = true;
    size_t place = 0;
    forEachDatabaseLine(text, [&](size_t, std::string_view line, bool hadNewline) {
        GameSettings settings;
        if (SettingsDatabase::parseLine(line, hadNewline, settings) && !overridden[place++]) visit(settings);
    });
}

namespace {

// Whether a number field between two '|' reads whole by "%x" (the reader then expects the next
// '|' right behind it).
bool numberFieldReads(std::string_view field) {
    size_t at = 0;
    ScannedNumber number;
    return scanNumber(field, at, 16, number) && at == field.size();
}

} // namespace

void checkDatabaseText(std::string_view text, const std::function<void(const LineCheck&)>& visit) {
    std::map<uint32_t, size_t> firstLine;
    forEachDatabaseLine(text, [&](size_t number, std::string_view line, bool hadNewline) {
        LineCheck check;
        check.number = number;
        check.text = line;
        check.blank = line.find_first_not_of(" \t\r\f\v") == std::string_view::npos;
        GameSettings settings;
        if (check.blank || !SettingsDatabase::parseLine(line, hadNewline, settings)) {
            visit(check);
            return;
        }
        auto [seen, first] = firstLine.emplace(settings.crc, number);
        if (!first) check.firstLineOfCrc = seen->second;
        // The fields as the writer lays them out: CRC|title|six numbers[|patch].
        const size_t bar = line.find('|');
        const std::string_view fields =
            bar == std::string_view::npos ? std::string_view{} : line.substr(bar + 1);
        check.title = fields.substr(0, fields.find('|'));
        size_t at = fields.find('|');
        for (size_t k = 0; k < std::size(kNumberFieldNames); ++k) {
            if (at == std::string_view::npos) {
                check.badField = k;
                break;
            }
            const size_t next = fields.find('|', at + 1);
            const std::string_view field =
                fields.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
            if (!numberFieldReads(field)) {
                check.badField = k;
                check.badFieldText = field;
                break;
            }
            at = next;
            if (k + 1 == std::size(kNumberFieldNames) && at != std::string_view::npos && !settings.patchText)
                check.extraFields = true;
        }
        check.record = std::move(settings);
        visit(check);
    });
}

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

void SettingsDatabase::loadText(std::string_view text) {
    // The records are put into the index in CRC order, each at the tree's end: in the file's
    // order (by title) each would take a walk down the tree, waiting for memory at each step.
    // The sort is stable, so that the later line of a CRC is put in last and wins.
    std::vector<GameSettings> records;
    records.reserve(text.size() / 48 + 1);
    forEachDatabaseLine(text, [&records](size_t, std::string_view line, bool hadNewline) {
        if (!parseLine(line, hadNewline, records.emplace_back())) records.pop_back();
    });
    std::vector<std::pair<uint32_t, size_t>> byCrc(records.size()); // (CRC, place in records)
    for (size_t i = 0; i < records.size(); ++i)
        byCrc[i] = {records[i].crc, i};
    std::stable_sort(byCrc.begin(), byCrc.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [crc, i] : byCrc)
        m_blocks.insert_or_assign(m_blocks.end(), crc, std::move(records[i]));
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
    m_removed.erase(settings.crc);
}

bool SettingsDatabase::Remove(uint32_t crc) {
    if (m_blocks.erase(crc) == 0) return false;
    m_removed.insert(crc);
    return true;
}

std::string SettingsDatabase::saveText(std::string_view lineEnd) const {
    return textInOrder(m_blocks, lineEnd);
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
    std::string unchanged; // the file's text when it holds what the save would write
    FileUpdate update = updateFileLocked(
        path,
        [&](std::optional<std::string_view> fileNow) -> std::optional<std::string> {
            std::string_view current = fileNow.value_or(std::string_view());
            if (current != textOf(m_fileText)) merged = mergedWith(current);
            std::string text = textInOrder(merged ? *merged : m_blocks, kDatabaseLineEnd);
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
    // The index is the file now.
    if (merged) m_blocks = std::move(*merged);
    const std::string& written = update.status == FileUpdate::Status::Written ? update.text : unchanged;
    m_fileText.assign(written.begin(), written.end());
    return {DatabaseSave::Status::Saved, {}};
}

} // namespace faldrane
