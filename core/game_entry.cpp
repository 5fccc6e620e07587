#include "core/game_entry.h"

#include "core/clean_title.h"
#include "core/path_text.h"

#include <algorithm>
#include <cstring>

namespace faldrane {

uint32_t composeFlags(uint32_t moreValue, bool mode21, bool pal, bool sram, bool difference,
                      bool sixteenBit) {
    uint32_t flags = moreValue << MORE_SETTINGS_SHIFT; // higher bits of the value fall off
    if (mode21) flags |= FLAG_MODE21;
    if (pal) flags |= FLAG_PAL;
    if (sram) flags |= FLAG_SRAM;
    if (difference) flags |= FLAG_DIFFERENCE;
    if (sixteenBit) flags |= FLAG_16BIT;
    return flags;
}

std::string_view GameSettings::titleText() const {
    // The last byte is a terminator by every writer; stop there even if a record broke that.
    const void* end = std::memchr(title.data(), '\0', kMaxTitleLength);
    size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - title.data()) : kMaxTitleLength;
    return std::string_view(title.data(), length);
}

void GameSettings::setTitle(std::string_view text) {
    title.fill('\0');
    size_t length = std::min(text.size(), kMaxTitleLength);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\0') break;
        title[i] = titleCharacter(text[i]);
    }
}

std::string GameEntry::path() const {
    return joinPath(folder ? std::string_view(*folder) : std::string_view(), fileName);
}

std::string_view GameEntry::romName() const {
    if (member.empty()) return fileName;
    return std::string_view(member).substr(member.find_last_of('/') + 1);
}

std::string listRowText(const GameEntry& entry) {
    std::string_view title = entry.settings.titleText();
    std::string row;
    row.reserve(2 + title.size());
    row += entry.settings.patchText ? '*' : ' ';
    row += ' ';
    row += title;
    return row;
}

namespace {

unsigned folded(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
}

// A-Z folded to a-z, then unsigned bytes, a prefix first.
int compareFolded(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        if (unsigned x = folded(a[i]), y = folded(b[i]); x != y) return x < y ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

int compareTitles(std::string_view a, std::string_view b) {
    // Plain ASCII is its own sort key, folded, and every other character has a key of one or
    // more bytes: up to the first place where either title leaves ASCII, the folded bytes
    // decide, and the sort keys are made only past it.
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (static_cast<unsigned char>(a[i]) >= 0x80 || static_cast<unsigned char>(b[i]) >= 0x80) {
            if (int byKey = compareFolded(readerSortKey(a), readerSortKey(b))) return byKey;
            // "Élan" and "Elan" read alike: a fixed order all the same.
            return compareFolded(a, b);
        }
        if (unsigned x = folded(a[i]), y = folded(b[i]); x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace faldrane
