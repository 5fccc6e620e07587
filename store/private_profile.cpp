#include "store/private_profile.h"

#include "core/number_text.h"
#include "core/whole_file.h"
#include "store/locked_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace faldrane {

namespace {

#ifdef _WIN32
constexpr std::string_view kNewFileLineEnd = "\r\n";
#else
constexpr std::string_view kNewFileLineEnd = "\n";
#endif

// White space as the Windows reader takes it off names and values: the C locale's, and the
// end-of-file mark ^Z.
bool isProfileSpace(char c) {
    return isCSpace(c) || c == '\x1A';
}

std::string_view trimSpace(std::string_view s) {
    while (!s.empty() && isProfileSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isProfileSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// A value as it reads: one pair of matching quotes taken off.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A value as it is written so that it reads back as it is: in double quotes when blanks at its
// ends would be taken off, or a pair of quotes around it.
std::string quotedIfNeeded(std::string_view value) {
    bool quote = !value.empty() &&
                 (isProfileSpace(value.front()) || isProfileSpace(value.back()) || value != unquoted(value));
    std::string stored;
    stored.reserve(value.size() + 2);
    if (quote) stored += '"';
    stored += value;
    if (quote) stored += '"';
    return stored;
}

enum class LineKind { Blank, Section, Key };

// One line of INI text: [begin, contentEnd) holds it, [contentEnd, end) its line end (LF,
// CR LF or CR; none at the end of the text).
struct ProfileLine {
    size_t begin = 0;
    size_t contentEnd = 0;
    size_t end = 0;
    LineKind kind = LineKind::Blank;
    std::string_view name;  // section or key name, blanks taken off
    bool hasValue = false;  // a key line holding '='
    std::string_view value; // key value, blanks taken off, quotes still on
    size_t nameEnd = 0;     // offset behind the key's name
    size_t valueBegin = 0;  // offset behind '=' and the blanks after it
};

// Walks the lines of an INI text from begin up to end (a line boundary).
class ProfileReader {
  public:
    ProfileReader(std::string_view text, size_t begin, size_t end) : m_text(text), m_at(begin), m_end(end) {}

    bool next(ProfileLine& line) {
        if (m_at >= m_end) return false;
        line = ProfileLine{};
        line.begin = m_at;
        line.contentEnd = std::min(m_text.find_first_of("\r\n", m_at), m_text.size());
        line.end = line.contentEnd;
        if (line.end < m_text.size()) line.end += m_text.compare(line.end, 2, "\r\n") == 0 ? 2 : 1;
        m_at = line.end;

        size_t lead = line.begin;
        // A UTF-8 byte order mark, as editors put ahead of a file, is no part of the first line.
        if (lead == 0 && m_text.substr(0, std::min<size_t>(3, line.contentEnd)) == "\xEF\xBB\xBF") lead = 3;
        const std::string_view content = trimSpace(m_text.substr(lead, line.contentEnd - lead));
        if (content.empty()) return true;
        if (content.front() == '[') {
            size_t close = content.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                line.kind = LineKind::Section;
                line.name = trimSpace(content.substr(1, close - 1));
                return true;
            }
        }
        // Any other line is a key, with a value behind its first '=' or without one.
        line.kind = LineKind::Key;
        size_t equals = content.find('=');
        line.name = trimSpace(content.substr(0, equals));
        line.nameEnd = offsetOf(line.name.data()) + line.name.size();
        if (equals != std::string_view::npos) {
            line.hasValue = true;
            std::string_view rest = content.substr(equals + 1);
            line.value = trimSpace(rest);
            line.valueBegin =
                line.value.empty() ? offsetOf(rest.data()) + rest.size() : offsetOf(line.value.data());
        }
        return true;
    }

  private:
    size_t offsetOf(const char* p) const { return static_cast<size_t>(p - m_text.data()); }

    std::string_view m_text;
    size_t m_at;
    size_t m_end;
};

// The lines of a section: behind its header line up to the next section line.
struct SectionSpan {
    size_t begin = 0;
    size_t end = 0;
};

// The first section of the name; later sections of the same name do not count. The lines
// ahead of every section form a section without a name.
std::optional<SectionSpan> firstSection(std::string_view text, std::string_view section) {
    section = trimSpace(section);
    std::optional<SectionSpan> span;
    if (section.empty()) span = SectionSpan{0, text.size()};
    ProfileReader reader(text, 0, text.size());
    ProfileLine line;
    while (reader.next(line)) {
        if (line.kind != LineKind::Section) continue;
        if (span) {
            span->end = line.begin;
            return span;
        }
        if (equalNoCase(line.name, section)) span = SectionSpan{line.end, text.size()};
    }
    return span;
}

// The key's line in the first section of the name.
std::optional<ProfileLine> findKey(std::string_view text, std::string_view section, std::string_view key) {
    std::optional<SectionSpan> span = firstSection(text, section);
    if (!span) return std::nullopt;
    key = trimSpace(key);
    ProfileReader reader(text, span->begin, span->end);
    ProfileLine line;
    while (reader.next(line))
        if (line.kind == LineKind::Key && equalNoCase(line.name, key)) return line;
    return std::nullopt;
}

// The line end the text already uses: that of its first line, or the platform's for a text
// without any.
std::string_view lineEndOf(std::string_view text) {
    size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos) return kNewFileLineEnd;
    if (text[at] == '\n') return "\n";
    return text.compare(at, 2, "\r\n") == 0 ? std::string_view("\r\n") : std::string_view("\r");
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names and values that read back as written: a line end would split the line, a key holding
// '=' would read as another key, and one starting with '[' could read as a section.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    std::string_view k = trimSpace(key);
    return !trimSpace(section).empty() && !k.empty() && k.find('=') == std::string_view::npos &&
           k.front() != '[';
}

} // namespace

std::optional<std::string> readProfileText(const std::string& file) {
    WholeFile read = readWholeFile(file);
    if (read.status != WholeFile::Status::Read) return std::nullopt;
    return std::string(read.text());
}

int parseProfileInt(std::string_view value) {
    size_t at = 0;
    ScannedNumber number;
    if (!scanNumber(value, at, 10, number)) return 0;
    // Saturated: beyond the ints, the nearest one.
    constexpr uint32_t kLimit = static_cast<uint32_t>(INT_MAX) + 1;
    const bool beyond = number.overflowed || number.magnitude >= kLimit;
    if (number.negative) return beyond ? INT_MIN : -static_cast<int>(number.magnitude);
    return beyond ? INT_MAX : static_cast<int>(number.magnitude);
}

std::string profileLookup(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view defaultValue, bool* found) {
    std::optional<ProfileLine> line = findKey(text, section, key);
    const bool hasValue = line && line->hasValue;
    if (found) *found = hasValue;
    return std::string(hasValue ? unquoted(line->value) : defaultValue);
}

std::vector<std::pair<std::string, std::string>> profileSectionEntries(std::string_view text,
                                                                       std::string_view section) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::optional<SectionSpan> span = firstSection(text, section);
    if (!span) return entries;
    ProfileReader reader(text, span->begin, span->end);
    ProfileLine line;
    while (reader.next(line))
        if (line.kind == LineKind::Key)
            entries.emplace_back(line.name, line.hasValue ? unquoted(line.value) : "");
    return entries;
}

std::string profileUpdate(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value) {
    if (!writable(section, key, value)) return std::string(text);
    const std::string stored = quotedIfNeeded(value);
    const std::string_view lineEnd = lineEndOf(text);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + stored.size() + 8);

    std::optional<SectionSpan> span = firstSection(text, section);
    if (!span) {
        out.append(text);
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append(lineEnd);
        out.append("[").append(section).append("]").append(lineEnd);
        out.append(key).append("=").append(stored).append(lineEnd);
        return out;
    }
    size_t insertAt = span->begin; // behind the header, or behind the section's last key line
    ProfileReader reader(text, span->begin, span->end);
    ProfileLine line;
    while (reader.next(line)) {
        if (line.kind != LineKind::Key) continue;
        if (equalNoCase(line.name, trimSpace(key))) {
            // Keep the line's own name and spacing; only the value changes.
            out.append(text.substr(0, line.hasValue ? line.valueBegin : line.nameEnd));
            if (!line.hasValue) out.append("=");
            out.append(stored);
            out.append(text.substr(line.contentEnd));
            return out;
        }
        insertAt = line.end;
    }
    out.append(text.substr(0, insertAt));
    // The header or key line at the end of the text may lack its line end.
    if (insertAt == text.size() && out.back() != '\n' && out.back() != '\r') out.append(lineEnd);
    out.append(key).append("=").append(stored).append(lineEnd);
    out.append(text.substr(insertAt));
    return out;
}

int GetPrivateProfileIntA(const char* section, const char* key, int defaultValue, const char* file) {
    if (!section || !key || !file) return defaultValue;
    std::optional<std::string> text = readProfileText(file);
    if (!text) return defaultValue;
    bool found = false;
    std::string value = profileLookup(*text, section, key, {}, &found);
    return found ? parseProfileInt(value) : defaultValue;
}

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, uint32_t size, const char* file) {
    if (!buffer || size == 0) return 0;
    std::string_view fallback = defaultValue ? defaultValue : "";
    std::optional<std::string> text;
    if (section && key && file) text = readProfileText(file);
    std::string value = text ? profileLookup(*text, section, key, fallback) : std::string(fallback);
    size_t length = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

bool updateProfileFile(const std::string& path,
                       const std::function<std::string(std::string_view text)>& change) {
    if (path.empty()) return false;
    FileUpdate update = updateFileLocked(
        path,
        [&](std::optional<std::string_view> now) -> std::optional<std::string> {
            std::string_view text = now.value_or(std::string_view());
            std::string updated = change(text);
            // A missing file stays missing when nothing would go into it.
            if (updated == text && (now || updated.empty())) return std::nullopt;
            return updated;
        },
        false);
    return update.ok();
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !key || !value || !file) return false;
    if (!writable(section, key, value)) return false;
    return updateProfileFile(file,
                             [&](std::string_view text) { return profileUpdate(text, section, key, value); });
}

std::string profileUpdateKeys(std::string_view text, std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& keys) {
    auto folded = [](std::string_view name) {
        std::string lower(trimSpace(name));
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return lower;
    };
    std::unordered_map<std::string, size_t> byName; // the keys that can be written, by folded name
    for (size_t i = 0; i < keys.size(); ++i)
        if (writable(section, keys[i].first, keys[i].second)) byName.emplace(folded(keys[i].first), i);

    // Keys already in the first section of the name get their new values in one pass, each in
    // its first line, as profileUpdate sets them.
    std::vector<bool> replaced(keys.size(), false);
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    if (std::optional<SectionSpan> span = firstSection(text, section)) {
        ProfileReader reader(text, span->begin, span->end);
        ProfileLine line;
        while (reader.next(line)) {
            if (line.kind != LineKind::Key) continue;
            auto it = byName.find(folded(line.name));
            if (it == byName.end() || replaced[it->second]) continue;
            replaced[it->second] = true;
            out.append(text.substr(copied, (line.hasValue ? line.valueBegin : line.nameEnd) - copied));
            if (!line.hasValue) out.append("=");
            out.append(quotedIfNeeded(keys[it->second].second));
            copied = line.contentEnd;
        }
    }
    out.append(text.substr(copied));

    // The others are added behind the section's last key line, in their order. The first goes
    // through profileUpdate, which finds that place (or adds the section) and the line end;
    // each further key would then land right behind the one added before it.
    std::vector<size_t> added;
    for (size_t i = 0; i < keys.size(); ++i) {
        auto it = byName.find(folded(keys[i].first));
        if (it != byName.end() && it->second == i && !replaced[i]) added.push_back(i);
    }
    if (added.empty()) return out;
    const std::string& firstKey = keys[added.front()].first;
    out = profileUpdate(out, section, firstKey, keys[added.front()].second);
    std::optional<ProfileLine> first = findKey(out, section, firstKey);
    if (added.size() == 1 || !first) return out;
    const std::string_view lineEnd = lineEndOf(out);
    std::string rest;
    for (size_t k = 1; k < added.size(); ++k)
        rest.append(keys[added[k]].first)
            .append("=")
            .append(quotedIfNeeded(keys[added[k]].second))
            .append(lineEnd);
    out.insert(first->end, rest);
    return out;
}

} // namespace faldrane
