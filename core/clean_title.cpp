/*
 * Makes a game title, or a key to sort titles by, from text of unknown encoding. Both paths try
 * UTF-8 at each byte beyond ASCII, fall back to Latin-1 for that one byte, and look up a plain
 * spelling. For a title, tags are cut after this conversion and titleFromFileName finishes the
 * result; the sort key skips both steps. The functions share no state, only the helpers.
 */
#include "core/clean_title.h"

#include "core/rom_probe.h"

#include <cstdint>
#include <optional>

namespace faldrane {

namespace {

// The plain ASCII spelling of a character beyond ASCII, or nothing to drop it.
std::string_view asciiFor(uint32_t c) {
    // Latin-1 from 0xC0 on, in code point order.
    static constexpr std::string_view kLatin1[64] = {
        "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I",  "I",
        "D", "N", "O", "O", "O", "O", "O",  "x", "O", "U", "U", "U", "U", "Y", "TH", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
        "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y"};
    // 0xE9 gives index 41, "e"; 0xF7 has an empty entry and counts as having no spelling.
    if (c >= 0xC0 && c <= 0xFF) return kLatin1[c - 0xC0];
    switch (c) {
    case 0xA0:
        return " ";
    case 0x152:
        return "OE";
    case 0x153:
        return "oe";
    case 0x160:
        return "S";
    case 0x161:
        return "s";
    case 0x178:
        return "Y";
    case 0x17D:
        return "Z";
    case 0x17E:
        return "z";
    case 0x141:
        return "L";
    case 0x142:
        return "l";
    case 0x2018:
    case 0x2019:
        return "'";
    case 0x201C:
    case 0x201D:
        return "\"";
    case 0x2013:
    case 0x2014:
        return "-";
    case 0x2026:
        return "...";
    default:
        // toAscii drops such a character, while readerSortKey takes the empty result as the sign
        // to keep its bytes.
        return "";
    }
}

// The code point of the valid UTF-8 sequence at text[at] and its length, or nothing.
std::optional<std::pair<uint32_t, size_t>> utf8At(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(at);
    // Continuation bytes and the leads 0xC0 and 0xC1 get length 0. Leads from 0xF5 on would pass
    // as length 3 here, so the next line has to refuse them by value.
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || length == 0 || at + length > text.size()) return std::nullopt;
    // Keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For C3 A9
    // that is 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    uint32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are no characters.
    constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
    return std::pair{c, length};
}

// Plain ASCII for every character: UTF-8 where the bytes form it, else each byte as Latin-1.
std::string toAscii(std::string_view text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint8_t b = static_cast<uint8_t>(text[at]);
        if (b < 0x80) {
            out.push_back(text[at++]);
        } else if (auto c = utf8At(text, at)) {
            out += asciiFor(c->first);
            at += c->second;
        } else {
            // Only one byte is consumed, so the next one gets its own chance to start a UTF-8
            // sequence.
            out += asciiFor(b);
            ++at;
        }
    }
    return out;
}

bool isSeparator(char c) {
    return c == ' ' || c == '_';
}

// The text without its groups in parentheses or brackets. A group takes the separators in
// front of it along; where text follows, one separator stands between.
std::string withoutTags(std::string_view text) {
    std::string out;
    bool removed = false;
    char separator = ' ';
    for (size_t at = 0; at < text.size(); ++at) {
        char c = text[at];
        if (c == '(' || c == '[') {
            char close = c == '(' ? ')' : ']';
            size_t end = text.find(close, at + 1);
            if (end == std::string_view::npos) {
                out.append(text.substr(at)); // an open group is no tag
                break;
            }
            // Only the first group of a run sets the separator, since the later ones find it
            // already popped from out: "Big_Quest_(U)_[!]_2" becomes "Big_Quest_2". Groups with no
            // separator in front leave a space.
            if (!removed) separator = !out.empty() && isSeparator(out.back()) ? out.back() : ' ';
            while (!out.empty() && isSeparator(out.back()))
                out.pop_back();
            removed = true;
            // The loop's own increment then steps past the closing character.
            at = end;
            continue;
        }
        if (removed) {
            if (isSeparator(c)) continue;
            // Written only once text follows, so a group at the end leaves no separator behind,
            // nor does one at the start.
            if (!out.empty()) out.push_back(separator);
            removed = false;
        }
        out.push_back(c);
    }
    return out;
}

char foldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string readerSortKey(std::string_view title) {
    std::string key;
    key.reserve(title.size());
    for (size_t at = 0; at < title.size();) {
        const uint8_t b = static_cast<uint8_t>(title[at]);
        if (b < 0x80) {
            key.push_back(foldAscii(title[at++]));
            continue;
        }
        std::optional<std::pair<uint32_t, size_t>> c = utf8At(title, at);
        const size_t length = c ? c->second : 1;
        std::string_view plain = asciiFor(c ? c->first : b);
        // Keeping the bytes stops titles without any plain spelling from all sharing an empty key.
        if (plain.empty())
            key.append(title.substr(at, length));
        else
            for (char p : plain)
                key.push_back(foldAscii(p));
        at += length;
    }
    return key;
}

std::string cleanTitleFromFileName(std::string_view fileName) {
    size_t dot = fileName.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
    // Includes the dot, and is neither converted nor searched for tags.
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
    std::string cleaned = withoutTags(toAscii(stem));
    // withoutTags strips separators only around groups; those at the ends of the name itself, or
    // left bare by dropped characters, go here.
    while (!cleaned.empty() && isSeparator(cleaned.front()))
        cleaned.erase(cleaned.begin());
    while (!cleaned.empty() && isSeparator(cleaned.back()))
        cleaned.pop_back();
    // Happens for "(U).sfc", or for a stem whose characters all lack a plain spelling.
    if (cleaned.empty()) return titleFromFileName(fileName);
    return titleFromFileName(cleaned + std::string(extension));
}

std::string titleForNewGame(std::string_view fileName, TitleRule rule) {
    switch (rule) {
    case TitleRule::FileName:
        return titleFromFileName(fileName);
    case TitleRule::Clean:
        return cleanTitleFromFileName(fileName);
    }
    // Reached only by a value that is neither enumerator.
    return titleFromFileName(fileName);
}

} // namespace faldrane
