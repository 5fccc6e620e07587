#include "store/settings_database.h"

#include "core/file_io.h"
#include "core/game_entry.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace faldrane {

namespace {

bool isScanfSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A cursor over one line that reads fields by the rules of the scanf family's "%x", "%[^|]"
// and literal characters. The line is a view, so NULs and any length are fine.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : m_at(line.data()), m_end(line.data() + line.size()) {}

    // "%x": white space, optional sign, optional 0x/0X, hex digits. A value of more than 32 bits
    // keeps its low 32 bits; a minus sign negates modulo 2^32.
    bool hex(uint32_t& out) {
        const char* p = m_at;
        while (p != m_end && isScanfSpace(*p)) ++p;
        bool negative = false;
        if (p != m_end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        // "0x" counts as a prefix only when a digit follows; otherwise the '0' is the number.
        if (m_end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigit(p[2]) >= 0) p += 2;
        const char* digits = p;
        uint32_t value = 0;
        for (int d; p != m_end && (d = hexDigit(*p)) >= 0; ++p) value = (value << 4) | static_cast<uint32_t>(d);
        if (p == digits) return false;
        out = negative ? 0u - value : value;
        m_at = p;
        return true;
    }

    // "%[^|]": one or more characters other than '|', nothing skipped.
    bool notBar(std::string_view& out) {
        const char* p = m_at;
        while (p != m_end && *p != '|') ++p;
        if (p == m_at) return false;
        out = std::string_view(m_at, static_cast<size_t>(p - m_at));
        m_at = p;
        return true;
    }

    bool literal(char c) {
        if (m_at == m_end || *m_at != c) return false;
        ++m_at;
        return true;
    }

private:
    const char* m_at;
    const char* m_end;
};

void appendHex(std::string& out, uint32_t value, int minDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buffer[8];
    int n = 0;
    do {
        buffer[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (n < minDigits) buffer[n++] = '0';
    while (n > 0) out += buffer[--n];
}

// One record laid out by "%08X|%s|%X|%X|%X|%X|%X|%X%s", the final newline as lineEnd.
void appendRecord(std::string& out, const GameSettings& s, std::string_view lineEnd) {
    appendHex(out, s.crc, 8);
    out += '|';
    // A '|' or line end would split the record when it is read back.
    for (char c : s.titleText()) out += (c == '|' || c == '\r' || c == '\n') ? ' ' : c;
    const uint32_t numbers[] = {s.flags,
                                s.extraSettings,
                                s.scrollAddress,
                                s.scrollAddress2,
                                static_cast<uint32_t>(s.scrollScale),
                                static_cast<uint32_t>(s.scrollOffset)};
    for (uint32_t n : numbers) {
        out += '|';
        appendHex(out, n, 1);
    }
    if (s.patchText) {
        std::string_view text = *s.patchText;
        // The text carries its line's newline; written with this file's line end.
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        out += text;
    }
    out += lineEnd;
}

} // namespace

bool SettingsDatabase::parseLine(std::string_view line, bool hadNewline, GameSettings& out) {
    out = GameSettings{};
    LineScanner scan(line);
    std::string_view title;
    uint32_t numbers[6] = {};
    if (!scan.hex(out.crc) || out.crc == 0) return false;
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
        if (tail.find('=') != std::string_view::npos) {
            auto text = std::make_shared<std::string>();
            text->reserve(tail.size() + 1);
            text->append(tail);
            if (hadNewline) *text += '\n';
            out.patchText = std::move(text);
        }
    }
    return true;
}

std::string SettingsDatabase::formatLine(const GameSettings& settings) {
    std::string line;
    appendRecord(line, settings, "\n");
    return line;
}

void SettingsDatabase::loadText(std::string_view text) {
    GameSettings block;
    size_t at = 0;
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        bool hadNewline = newline != std::string_view::npos;
        size_t end = hadNewline ? newline : text.size();
        std::string_view line = text.substr(at, end - at);
        // CR LF reads as LF; a lone CR elsewhere stays.
        if (hadNewline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (parseLine(line, hadNewline, block)) m_blocks.insert_or_assign(block.crc, std::move(block));
        at = hadNewline ? newline + 1 : text.size();
    }
}

bool SettingsDatabase::Load(const std::string& path) {
    FilePtr file = openRegularFile(path);
    if (!file) return false;
    std::string text;
    if (auto length = fileLength(file.get()); length && *length < text.max_size()) {
        text.reserve(static_cast<size_t>(*length));
        if (!seekTo(file.get(), 0)) return false;
    }
    // Read to the end rather than trusting the length: the file may change while it is read.
    char chunk[65536];
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        text.append(chunk, got);
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file.get())) return false;
    loadText(text);
    return true;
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
}

std::string SettingsDatabase::saveText(std::string_view lineEnd) const {
    std::vector<const GameSettings*> order;
    order.reserve(m_blocks.size());
    size_t bytes = 0;
    for (const auto& [crc, block] : m_blocks) {
        order.push_back(&block);
        bytes += 70 + (block.patchText ? block.patchText->size() : 0);
    }
    // The map gives ascending CRCs; a stable sort keeps that order among equal titles.
    std::stable_sort(order.begin(), order.end(), [](const GameSettings* a, const GameSettings* b) {
        return compareTitles(a->titleText(), b->titleText()) < 0;
    });
    std::string text;
    text.reserve(bytes);
    for (const GameSettings* block : order) appendRecord(text, *block, lineEnd);
    return text;
}

bool SettingsDatabase::Save(const std::string& path) const {
    std::string text = saveText();
    AtomicFile file(path);
    if (!file.open()) return false;
    if (!file.write(text.data(), text.size())) return false;
    return file.commit(true);
}

} // namespace faldrane
