// Cartridge images for the emulator tests, written by the core library from ROM files that the
// tests make.
#pragma once

#include "test_graphics.h"

#include "core/game_entry.h"
#include "support/test_files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace faldrane::gba {

// The four graphics blocks as the image carries them.
struct BlockSpans {
    std::span<const uint8_t> backgroundBin, backgroundPal, fontBin, fontPal;
};

struct TestGame {
    std::string title;
    uint32_t fileBytes = 1024;          // length of the ROM file made for it
    std::optional<uint32_t> flags = 0u; // nothing: the flags its ROM's header probes to
    uint32_t scrollAddress = 0;
    uint32_t scrollAddress2 = 0;
    int32_t scrollPercent = 0; // as the editor holds it; the header carries it converted
    int32_t scrollOffset = 0;
    uint32_t extraSettings = 0;
    std::vector<uint8_t> rom{}; // the ROM file's bytes; when empty, fileBytes of a pattern
};

// What the image holds for a game, read back from the entry it was written from.
struct WrittenGame {
    std::string title; // upper case, as in the header
    uint32_t romSize = 0;
    uint32_t crc = 0;
};

class ImageMaker {
  public:
    // A fresh folder under the system's temporary folder, removed with the maker.
    explicit ImageMaker(const std::string& name);
    ~ImageMaker();
    ImageMaker(const ImageMaker&) = delete;
    ImageMaker& operator=(const ImageMaker&) = delete;

    const std::filesystem::path& folder() const { return m_folder.path(); }
    // Writes a file into the folder (an override block, for example).
    void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const;

    // Makes one ROM file per game and writes the image with the built-in emulator image and
    // the given graphics; the path of the image, or nothing when the core library failed.
    std::optional<std::string> build(const std::vector<TestGame>& games, const MenuGraphics& graphics);
    // The same with the four built-in graphics blocks.
    std::optional<std::string> buildWithBuiltinGraphics(const std::vector<TestGame>& games);
    // The games of the last build, in image order.
    const std::vector<WrittenGame>& written() const { return m_written; }

    // An image laid out here, with the given game count and no games behind it (the core
    // library writes no image without games).
    std::string buildEmpty(const MenuGraphics& graphics) const;
    // An image laid out here byte for byte: the built-in emulator image, the four blocks each
    // behind its length field, then `tail` (the game count and the games).
    std::string buildRaw(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks,
                         const std::vector<uint8_t>& tail) const;

  private:
    std::optional<std::string> write(const std::vector<TestGame>& games, const BlockSpans& blocks);

    test::TempFolder m_folder;
    std::vector<WrittenGame> m_written;
};

} // namespace faldrane::gba
