// The per-game record: where a ROM file lies and the settings the image carries for it.
#pragma once

#include "gba/include/faldrane_image.h" // the flag bits, FLAG_MODE21 to FLAG_16BIT and the option bits

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace faldrane {

// The "More settings" word in the flags' bits 16 to 31.
constexpr uint16_t moreSettings(uint32_t flags) {
    return static_cast<uint16_t>(flags >> MORE_SETTINGS_SHIFT);
}

// The flag word an editor commit produces: the "More settings" value's low 16 bits on top,
// the check boxes below, bits 5 to 15 always clear.
uint32_t composeFlags(uint32_t moreValue, bool mode21, bool pal, bool sram, bool difference, bool sixteenBit);

// A patch text as the settings database read it: the '|' that led it, the records, and the
// line's newline. One text is shared by its database block and every entry copied from it;
// a build upper-cases it in place, which the database then sees too.
using PatchText = std::shared_ptr<std::string>;

constexpr size_t kTitleSize = GAME_TITLE_SIZE; // the title field: at most 31 characters and the terminator
constexpr size_t kMaxTitleLength = kTitleSize - 1;

// The character a title holds for c: '|' (the database's field separator) and line ends become
// spaces, so that every saved line reads back as it was written.
constexpr char titleCharacter(char c) {
    return c == '|' || c == '\r' || c == '\n' ? ' ' : c;
}

struct GameSettings {
    std::array<char, kTitleSize> title{}; // NUL-terminated; bytes behind the terminator mean nothing
    uint32_t romSize = 0;
    uint32_t crc = 0;
    uint32_t flags = 0;
    uint32_t extraSettings = 0;
    uint32_t scrollAddress = 0;
    uint32_t scrollAddress2 = 0;
    int32_t scrollScale = 0;
    int32_t scrollOffset = 0;
    PatchText patchText; // none when empty

    // The title up to its terminator.
    std::string_view titleText() const;
    // Sets the title: at most 31 characters, cut at a NUL, each as titleCharacter makes it.
    void setTitle(std::string_view text);
};

struct GameEntry {
    std::shared_ptr<const std::string> folder; // shared by the entries one command made
    std::string fileName;
    // A ROM inside an archive: its name there, folders joined by '/'. fileName is then the
    // archive's name, the separator and this name, so that path() names the member as
    // core/rom_archive.h describes. Empty for a ROM file of its own.
    std::string member;
    uint32_t headerSkip = 0; // 0 or 512: the copier header ahead of the ROM data
    GameSettings settings;
    // The title the ROM's internal header gives, where a reader can read it (readableHeaderTitle,
    // core/rom_probe.h); empty otherwise. Offered to the user, never taken on its own.
    std::string headerTitle;

    // The ROM file: folder, the platform's separator, file name.
    std::string path() const;
    // The ROM's own name, which a new title is made from: fileName, or the member's name
    // without its folders.
    std::string_view romName() const;
};

// Text of the entry's list row: '*' when it has a patch text, else a space; a space; the title.
std::string listRowText(const GameEntry& entry);

// Compares two titles as the list sort and the database save order them: by the letters a
// reader sees (readerSortKey, core/clean_title.h), so that "\xC3\x89lan" stands beside "Elan";
// titles that read alike, and plain ASCII titles, by A-Z folded to a-z, then unsigned bytes, a
// prefix first. Returns <0, 0 or >0.
int compareTitles(std::string_view a, std::string_view b);

} // namespace faldrane
