#include "store/private_profile.h"

#include "core/file_io.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>

namespace faldrane {

namespace {

#ifdef _WIN32
constexpr std::string_view kNewFileLineEnd = "\r\n";
#else
constexpr std::string_view kNewFileLineEnd = "\n";
#endif

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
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

enum class LineKind { Other, Section, Key };

// One line of INI text: [begin, end) holds it with its line end, [begin, contentEnd) without.
struct ProfileLine {
    size_t begin = 0;
    size_t contentEnd = 0;
    size_t end = 0;
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, blanks trimmed
    std::string_view value; // key value, blanks trimmed
    size_t valueBegin = 0;  // offset of the value's first character (behind the blanks after '=')
};

// Walks the lines of an INI text.
class ProfileReader {
  public:
    explicit ProfileReader(std::string_view text) : m_text(text) {}

    bool next(ProfileLine& line) {
        if (m_at >= m_text.size()) return false;
        line = ProfileLine{};
        line.begin = m_at;
        size_t newline = m_text.find('\n', m_at);
        line.end = newline == std::string_view::npos ? m_text.size() : newline + 1;
        line.contentEnd = newline == std::string_view::npos ? m_text.size() : newline;
        if (line.contentEnd > line.begin && m_text[line.contentEnd - 1] == '\r') --line.contentEnd;
        m_at = line.end;

        std::string_view content = m_text.substr(line.begin, line.contentEnd - line.begin);
        size_t lead = 0;
        // A UTF-8 byte order mark, as editors put ahead of a file, is no part of the first line.
        if (line.begin == 0 && content.substr(0, 3) == "\xEF\xBB\xBF") lead = 3;
        while (lead < content.size() && isBlank(content[lead]))
            ++lead;
        if (lead == content.size() || content[lead] == ';') return true;
        if (content[lead] == '[') {
            std::string_view rest = content.substr(lead + 1);
            line.kind = LineKind::Section;
            line.name = trimBlanks(rest.substr(0, rest.find(']')));
            return true;
        }
        size_t equals = content.find('=');
        if (equals == std::string_view::npos) return true;
        line.kind = LineKind::Key;
        line.name = trimBlanks(content.substr(0, equals));
        size_t valueAt = equals + 1;
        while (valueAt < content.size() && isBlank(content[valueAt]))
            ++valueAt;
        line.valueBegin = line.begin + valueAt;
        line.value = trimBlanks(content.substr(valueAt));
        return true;
    }

  private:
    std::string_view m_text;
    size_t m_at = 0;
};

// The line end the text already uses: that of its first line, or the platform's for a text
// without any.
std::string_view lineEndOf(std::string_view text) {
    size_t newline = text.find('\n');
    if (newline == std::string_view::npos) return kNewFileLineEnd;
    return newline > 0 && text[newline - 1] == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Names and values that read back as written: a line end would split the line, and a key
// holding '=' or a section holding ']' would read as another name.
bool writable(std::string_view section, std::string_view key, std::string_view value) {
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    if (section.find(']') != std::string_view::npos) return false;
    std::string_view k = trimBlanks(key);
    if (k.empty() || key.find('=') != std::string_view::npos || k.front() == '[' || k.front() == ';')
        return false;
    return true;
}

} // namespace

std::optional<std::string> readProfileText(const std::string& file) {
    FilePtr f = openRegularFile(file);
    if (!f) return std::nullopt;
    std::string text;
    char chunk[16384];
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
        text.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(f.get())) return std::nullopt;
    return text;
}

int parseProfileInt(std::string_view value) {
    size_t at = 0;
    while (at < value.size() && isBlank(value[at]))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == '+' || value[at] == '-')) negative = value[at++] == '-';
    // Accumulate the magnitude in 64 bits and stop growing once it is past every int.
    constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
    long long magnitude = 0;
    for (; at < value.size() && value[at] >= '0' && value[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (value[at] - '0');
        if (magnitude > kLimit) magnitude = kLimit;
    }
    if (negative) return magnitude >= kLimit ? INT_MIN : static_cast<int>(-magnitude);
    return magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
}

std::string profileLookup(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view defaultValue, bool* found) {
    ProfileReader reader(text);
    ProfileLine line;
    bool inSection = false;
    while (reader.next(line)) {
        if (line.kind == LineKind::Section) {
            inSection = equalNoCase(line.name, section);
        } else if (line.kind == LineKind::Key && inSection && equalNoCase(line.name, key)) {
            if (found) *found = true;
            return std::string(line.value);
        }
    }
    if (found) *found = false;
    return std::string(defaultValue);
}

std::vector<std::pair<std::string, std::string>> profileSectionEntries(std::string_view text,
                                                                       std::string_view section) {
    std::vector<std::pair<std::string, std::string>> entries;
    ProfileReader reader(text);
    ProfileLine line;
    bool inSection = false;
    while (reader.next(line)) {
        if (line.kind == LineKind::Section)
            inSection = equalNoCase(line.name, section);
        else if (line.kind == LineKind::Key && inSection)
            entries.emplace_back(line.name, line.value);
    }
    return entries;
}

std::string profileUpdate(std::string_view text, std::string_view section, std::string_view key,
                          std::string_view value) {
    if (!writable(section, key, value)) return std::string(text);
    const std::string_view lineEnd = lineEndOf(text);

    ProfileReader reader(text);
    ProfileLine line;
    bool inSection = false;
    bool inFirstSection = false;
    bool sawSection = false;
    size_t insertAt = std::string_view::npos; // behind the first matching section's last key line
    bool insertAtHasLineEnd = true;
    while (reader.next(line)) {
        if (line.kind == LineKind::Section) {
            inSection = equalNoCase(line.name, section);
            inFirstSection = inSection && !sawSection;
            if (inSection && !sawSection) {
                sawSection = true;
                insertAt = line.end;
                insertAtHasLineEnd = text[line.end - 1] == '\n';
            }
        } else if (line.kind == LineKind::Key && inSection) {
            if (equalNoCase(line.name, key)) {
                // Keep the line's own name, '=' and spacing; only the value changes.
                std::string out;
                out.reserve(text.size() + value.size());
                out.append(text.substr(0, line.valueBegin));
                out.append(value);
                out.append(text.substr(line.contentEnd));
                return out;
            }
            if (inFirstSection) {
                insertAt = line.end;
                insertAtHasLineEnd = text[line.end - 1] == '\n';
            }
        }
    }

    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);
    if (insertAt != std::string_view::npos) {
        out.append(text.substr(0, insertAt));
        // A line that ends in a lone CR needs only the LF to end it.
        if (!insertAtHasLineEnd) out.append(out.back() == '\r' ? std::string_view("\n") : lineEnd);
        out.append(key).append("=").append(value).append(lineEnd);
        out.append(text.substr(insertAt));
        return out;
    }
    out.append(text);
    if (!out.empty() && out.back() != '\n') out.append(out.back() == '\r' ? std::string_view("\n") : lineEnd);
    out.append("[").append(section).append("]").append(lineEnd);
    out.append(key).append("=").append(value).append(lineEnd);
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
    std::string value;
    std::optional<std::string> text;
    if (section && key && file) text = readProfileText(file);
    value = text ? profileLookup(*text, section, key, fallback) : std::string(fallback);
    size_t length = std::min<size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !key || !value || !file || !*file) return false;
    if (!writable(section, key, value)) return false;

    std::string text;
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(file), ec);
    if (status.type() == std::filesystem::file_type::regular) {
        std::optional<std::string> existing = readProfileText(file);
        if (!existing) return false; // never replace a file that could not be read
        text = std::move(*existing);
    } else if (status.type() != std::filesystem::file_type::not_found) {
        return false; // a folder, a device, or a path that cannot be examined
    }

    std::string updated = profileUpdate(text, section, key, value);
    if (status.type() == std::filesystem::file_type::regular && updated == text) return true;
    AtomicFile out(file);
    if (!out.open()) return false;
    if (!out.write(updated.data(), updated.size())) return false;
    return out.commit(false);
}

std::string profileUpdateKeys(std::string_view text, std::string_view section,
                              const std::vector<std::pair<std::string, std::string>>& keys) {
    auto folded = [](std::string_view name) {
        std::string lower(name);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return lower;
    };
    std::unordered_map<std::string, size_t> byName; // the keys that can be written, by folded name
    for (size_t i = 0; i < keys.size(); ++i)
        if (writable(section, keys[i].first, keys[i].second)) byName.emplace(folded(keys[i].first), i);

    // Keys already in the section get their new values in one pass: each replaces the value of
    // its first line, as profileUpdate does.
    std::vector<bool> replaced(keys.size(), false);
    std::string out;
    out.reserve(text.size());
    size_t copied = 0;
    ProfileReader reader(text);
    ProfileLine line;
    bool inSection = false;
    while (reader.next(line)) {
        if (line.kind == LineKind::Section) {
            inSection = equalNoCase(line.name, section);
        } else if (line.kind == LineKind::Key && inSection) {
            auto it = byName.find(folded(line.name));
            if (it == byName.end() || replaced[it->second]) continue;
            replaced[it->second] = true;
            out.append(text.substr(copied, line.valueBegin - copied));
            out.append(keys[it->second].second);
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
    if (added.size() == 1) return out;

    size_t behindFirst = std::string::npos;
    ProfileReader again(out);
    inSection = false;
    bool sawSection = false;
    while (again.next(line)) {
        if (line.kind == LineKind::Section) {
            if (sawSection && inSection) break; // past the first occurrence of the section
            inSection = equalNoCase(line.name, section);
            sawSection = sawSection || inSection;
        } else if (line.kind == LineKind::Key && inSection && equalNoCase(line.name, firstKey)) {
            behindFirst = line.end;
            break;
        }
    }
    if (behindFirst == std::string::npos) return out; // cannot happen: the key was just added
    const std::string_view lineEnd = lineEndOf(out);
    std::string rest;
    for (size_t k = 1; k < added.size(); ++k)
        rest.append(keys[added[k]].first).append("=").append(keys[added[k]].second).append(lineEnd);
    out.insert(behindFirst, rest);
    return out;
}

} // namespace faldrane
