#include "store/settings_database.h"

#include "core/file_io.h"
#include "core/game_entry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace faldrane {

namespace {

// Character classes of the reader: a hex digit's value, or one of the marks below.
constexpr int8_t kNotHex = -1;
constexpr int8_t kSpace = -2;

constexpr std::array<int8_t, 256> makeClasses() {
    std::array<int8_t, 256> t{};
    for (auto& v : t)
        v = kNotHex;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = static_cast<int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] = static_cast<int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] = static_cast<int8_t>(c - 'A' + 10);
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        t[static_cast<unsigned char>(c)] = kSpace;
    return t;
}
constexpr std::array<int8_t, 256> kClasses = makeClasses();

int8_t classOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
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
        while (p != m_end && classOf(*p) == kSpace)
            ++p;
        bool negative = false;
        if (p != m_end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        // "0x" counts as a prefix only when a digit follows; otherwise the '0' is the number.
        if (m_end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && classOf(p[2]) >= 0) p += 2;
        const char* digits = p;
        uint32_t value = 0;
        for (int8_t d; p != m_end && (d = classOf(*p)) >= 0; ++p)
            value = (value << 4) | static_cast<uint32_t>(d);
        if (p == digits) return false;
        out = negative ? 0u - value : value;
        m_at = p;
        return true;
    }

    // "%[^|]": one or more characters other than '|', nothing skipped.
    bool notBar(std::string_view& out) {
        const void* bar = std::memchr(m_at, '|', static_cast<size_t>(m_end - m_at));
        const char* p = bar ? static_cast<const char*>(bar) : m_end;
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

// Writes value in upper-case hex, at least minDigits digits; returns the end.
char* putHex(char* at, uint32_t value, int minDigits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    int digits = std::max((35 - std::countl_zero(value | 1)) / 4, minDigits);
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        at[i] = kDigits[value & 0xF];
    return at + digits;
}

// The most bytes putRecord writes for a block, line end included.
size_t recordBound(const GameSettings& s, std::string_view lineEnd) {
    return 8 + 1 + kMaxTitleLength + 6 * (1 + 8) + (s.patchText ? s.patchText->size() : 0) + lineEnd.size();
}

// One record laid out by "%08X|%s|%X|%X|%X|%X|%X|%X%s", the final newline as lineEnd, at at;
// returns the end. At most recordBound bytes.
char* putRecord(char* at, const GameSettings& s, std::string_view lineEnd) {
    at = putHex(at, s.crc, 8);
    *at++ = '|';
    // A '|' or line end would split the record when it is read back.
    for (char c : s.titleText())
        *at++ = (c == '|' || c == '\r' || c == '\n') ? ' ' : c;
    const uint32_t numbers[] = {s.flags,
                                s.extraSettings,
                                s.scrollAddress,
                                s.scrollAddress2,
                                static_cast<uint32_t>(s.scrollScale),
                                static_cast<uint32_t>(s.scrollOffset)};
    for (uint32_t n : numbers) {
        *at++ = '|';
        at = putHex(at, n, 1);
    }
    if (s.patchText) {
        std::string_view text = *s.patchText;
        // The text carries its line's newline; written with this file's line end. CRs right
        // before it would read back as line end, so they go now (a patch ignores them anyway).
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        while (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        at = std::copy(text.begin(), text.end(), at);
    }
    return std::copy(lineEnd.begin(), lineEnd.end(), at);
}

// The save's sort key of a title: A-Z folded to a-z, zero-padded from the terminator on, read
// as four big-endian words. Keys compare as compareTitles orders titles: titles hold no NUL, so
// a prefix comes first.
std::array<uint64_t, 4> titleKey(const GameSettings& s) {
    size_t length = s.titleText().size();
    std::array<uint64_t, 4> key;
    for (size_t w = 0; w < key.size(); ++w) {
        uint64_t x;
        std::memcpy(&x, s.title.data() + 8 * w, sizeof x);
        size_t valid = length > 8 * w ? std::min<size_t>(length - 8 * w, 8) : 0;
        if constexpr (std::endian::native == std::endian::little) {
            x &= valid == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * valid)) - 1;
            x = __builtin_bswap64(x);
        } else {
            x &= valid == 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * valid));
        }
        // Eight bytes at once: a byte in 'A'..'Z' has its 0x20 bit set.
        constexpr uint64_t kOnes = 0x0101010101010101;
        uint64_t low = x & (0x7F * kOnes);
        uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
        uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;
        uint64_t upper = atLeastA & ~pastZ & ~x & (0x80 * kOnes);
        key[w] = x | (upper >> 2);
    }
    return key;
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
    line.resize(recordBound(settings, "\n"));
    line.resize(static_cast<size_t>(putRecord(line.data(), settings, "\n") - line.data()));
    return line;
}

namespace {

struct LineRef {
    uint32_t crc;
    uint32_t rank; // the line's place among the record lines of the text
    size_t begin;
    size_t length;
};

// Stable sort by CRC (four passes of eight bits), so the lines of one CRC keep file order.
void sortByCrc(std::vector<LineRef>& refs) {
    std::vector<LineRef> scratch(refs.size());
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[257] = {};
        for (const LineRef& r : refs)
            ++counts[((r.crc >> shift) & 0xFF) + 1];
        if (counts[((refs.front().crc >> shift) & 0xFF) + 1] == refs.size()) continue; // one digit only
        for (int d = 0; d < 256; ++d)
            counts[d + 1] += counts[d];
        for (const LineRef& r : refs)
            scratch[counts[(r.crc >> shift) & 0xFF]++] = r;
        refs.swap(scratch);
    }
}

} // namespace

void SettingsDatabase::loadText(std::string_view text) {
    // First only the CRC of each line, then each CRC's last line parsed whole in ascending CRC
    // order: the blocks enter the tree at its end, where a file sorted by title would hit it at
    // random, and lines that a later one overrides are never parsed further.
    std::vector<LineRef> refs;
    refs.reserve(text.size() / 48 + 1);
    size_t at = 0;
    while (at < text.size()) {
        size_t newline = text.find('\n', at);
        bool hadNewline = newline != std::string_view::npos;
        size_t end = hadNewline ? newline : text.size();
        size_t length = end - at;
        // CR LF reads as LF, and so does a run of CRs before the LF: were one of them kept,
        // each save and load would move it into the line's last field. A CR elsewhere stays.
        while (hadNewline && length > 0 && text[at + length - 1] == '\r')
            --length;
        uint32_t crc = 0;
        if (LineScanner(text.substr(at, length)).hex(crc) && crc != 0)
            refs.push_back({crc, static_cast<uint32_t>(refs.size()), at, length});
        at = hadNewline ? newline + 1 : text.size();
    }
    if (refs.empty()) return;
    sortByCrc(refs);

    const bool append = m_blocks.empty();
    // Line order is kept only for one file's lines, and only while the ranks are distinct.
    const bool keepOrder = append && refs.size() <= UINT32_MAX;
    m_fileOrder.assign(keepOrder ? refs.size() : 0, nullptr);
    m_storedSinceLoad.clear();
    GameSettings block;
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < refs.size(); ++i) {
        const LineRef& r = refs[i];
#if defined(__GNUC__) || defined(__clang__)
        // Lines are visited in CRC order, all over the text: fetch the coming ones early.
        if (i + kAhead < refs.size()) {
            const char* ahead = text.data() + refs[i + kAhead].begin;
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 63);
        }
#endif
        if (i + 1 < refs.size() && refs[i + 1].crc == r.crc) continue; // the later line wins
        std::string_view line = text.substr(r.begin, r.length);
        // Only a line reaching the end of the text can lack its newline.
        const bool hadNewline = r.begin + r.length != text.size();
        if (append) {
            auto it = m_blocks.emplace_hint(m_blocks.end(), r.crc, GameSettings{});
            parseLine(line, hadNewline, it->second);
            if (keepOrder) m_fileOrder[r.rank] = &it->second;
        } else if (parseLine(line, hadNewline, block)) {
            m_blocks.insert_or_assign(r.crc, std::move(block));
        }
    }
    // Lines overridden by a later line of their CRC left no block.
    std::erase(m_fileOrder, nullptr);
}

SettingsDatabase& SettingsDatabase::operator=(const SettingsDatabase& other) {
    if (this != &other) {
        m_blocks = other.m_blocks;
        m_removed = other.m_removed;
        m_fileOrder.clear();
        m_storedSinceLoad.clear();
    }
    return *this;
}

bool SettingsDatabase::Load(const std::string& path) {
    FilePtr file = openRegularFile(path);
    if (!file) return false;
    std::optional<uint64_t> length = fileLength(file.get());
    if (!seekTo(file.get(), 0)) return false;
    // One block of the file's size, left uninitialised, read in one call.
    size_t capacity = length && *length < (uint64_t{1} << 40) ? static_cast<size_t>(*length) : 0;
    std::unique_ptr<char[]> block(new (std::nothrow) char[capacity + 1]);
    if (!block) return false; // a file too large to hold reads as unreadable
    size_t size = std::fread(block.get(), 1, capacity, file.get());
    // Read on to the end rather than trusting the length: the file may have grown meanwhile.
    std::string more;
    char chunk[16384];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;)
        more.append(chunk, got);
    if (std::ferror(file.get())) return false;
    if (more.empty()) {
        loadText(std::string_view(block.get(), size));
    } else {
        more.insert(0, block.get(), size);
        loadText(more);
    }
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

std::string SettingsDatabase::saveText(std::string_view lineEnd) const {
    // Small items holding each block's title key are put in title order, then each record is
    // laid out straight into the text in that order.
    struct Item {
        std::array<uint64_t, 4> key;
        const GameSettings* block;
        uint32_t crc;
    };
    auto before = [](const Item& a, const Item& b) {
        for (size_t w = 0; w < a.key.size(); ++w)
            if (a.key[w] != b.key[w]) return a.key[w] < b.key[w];
        return a.crc < b.crc; // equal titles in ascending CRC order
    };
    std::vector<Item> order;
    order.reserve(m_blocks.size());
    size_t bound = 0;
    auto add = [&](const GameSettings& block) {
        bound += recordBound(block, lineEnd);
        order.push_back(Item{titleKey(block), &block, block.crc});
    };

    bool inOrder = false;
    if (!m_fileOrder.empty()) {
        // The file's blocks that were not stored since, in file order; when that is title
        // order, the blocks stored since are sorted and merged into it.
        std::vector<uint32_t> stored = m_storedSinceLoad;
        std::sort(stored.begin(), stored.end());
        stored.erase(std::unique(stored.begin(), stored.end()), stored.end());
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < m_fileOrder.size(); ++i) {
#if defined(__GNUC__) || defined(__clang__)
            // The blocks lie in memory in CRC order: fetch a few ahead.
            if (i + kAhead < m_fileOrder.size()) __builtin_prefetch(m_fileOrder[i + kAhead]);
#endif
            const GameSettings& block = *m_fileOrder[i];
            if (stored.empty() || !std::binary_search(stored.begin(), stored.end(), block.crc)) add(block);
        }
        inOrder = std::is_sorted(order.begin(), order.end(), before);
        if (inOrder) {
            auto run = static_cast<std::ptrdiff_t>(order.size());
            for (uint32_t crc : stored)
                add(m_blocks.at(crc));
            std::sort(order.begin() + run, order.end(), before);
            std::inplace_merge(order.begin(), order.begin() + run, order.end(), before);
            inOrder = order.size() == m_blocks.size();
        }
    }
    if (!inOrder) {
        order.clear();
        bound = 0;
        for (const auto& [crc, block] : m_blocks)
            add(block);
        std::sort(order.begin(), order.end(), before);
    }

    std::string text(bound, '\0');
    char* at = text.data();
    // The blocks are visited out of memory order: fetch a few ahead.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < order.size(); ++i) {
#if defined(__GNUC__) || defined(__clang__)
        if (i + kAhead < order.size()) {
            const char* next = reinterpret_cast<const char*>(order[i + kAhead].block);
            __builtin_prefetch(next);
            __builtin_prefetch(next + sizeof(GameSettings) - 1);
        }
#endif
        at = putRecord(at, *order[i].block, lineEnd);
    }
    text.resize(static_cast<size_t>(at - text.data()));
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
