/*
 * Turns descriptions of test games into ROM files in a temporary folder and has the core library
 * write a cartridge image from them, or assembles an image by hand. Both build variants end in
 * write(), differing in the graphics blocks they pass; it makes an entry from each ROM file,
 * overrides the entry's settings and, once the image is written, records what the entries held.
 * buildEmpty() and buildRaw() bypass the core writer and leave that record alone.
 */
#include "image_fixture.h"

#include "assets/builtin_pieces.h"
#include "core/image_builder.h"
#include "core/rom_probe.h"
#include "store/settings_database.h"

#include <memory>

namespace faldrane::gba {

ImageMaker::ImageMaker(const std::string& name) : m_folder("gba-" + name) {}

ImageMaker::~ImageMaker() = default;

void ImageMaker::writeFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    test::writeFile(m_folder.file(name), bytes);
}

std::optional<std::string> ImageMaker::build(const std::vector<TestGame>& games,
                                             const MenuGraphics& graphics) {
    // Named locals keep the bytes alive while write() runs, because BlockSpans only views them.
    std::vector<uint8_t> picture = graphics.pictureBlock(), palette = graphics.paletteBlock(),
                         font = graphics.fontBlock(), fontPalette = graphics.fontPaletteBlock();
    return write(games, {picture, palette, font, fontPalette});
}

std::optional<std::string> ImageMaker::buildWithBuiltinGraphics(const std::vector<TestGame>& games) {
    const BuiltinPieces& pieces = builtinPieces();
    return write(games, {pieces.backgroundBin, pieces.backgroundPal, pieces.fontBin, pieces.fontPal});
}

std::optional<std::string> ImageMaker::write(const std::vector<TestGame>& games, const BlockSpans& blocks) {
    auto folder = std::make_shared<const std::string>(m_folder.str());
    SettingsDatabase database;
    std::vector<GameEntry> entries;
    // Cleared before anything can fail, so a failed build leaves an empty list rather than the
    // games of the previous one.
    m_written.clear();
    for (size_t i = 0; i < games.size(); i++) {
        const TestGame& game = games[i];
        // Pattern bytes that differ from game to game, so every file has its own CRC.
        std::vector<uint8_t> rom = game.rom;
        if (rom.empty()) {
            rom.resize(game.fileBytes);
            // The b >> 8 term keeps the pattern from simply repeating every 256 bytes: in game 1,
            // byte 0 is 13, while byte 256 is 1792 + 13 + 1 = 1806, stored as 14.
            for (size_t b = 0; b < rom.size(); b++)
                rom[b] = static_cast<uint8_t>(b * 7 + i * 13 + (b >> 8));
        }
        std::string fileName = "game" + std::to_string(i) + ".smc";
        writeFile(fileName, rom);
        std::optional<GameEntry> entry = makeGameEntry(folder, fileName, database);
        if (!entry) return std::nullopt;
        GameSettings& s = entry->settings;
        s.setTitle(game.title);
        // An empty optional keeps the flags the entry came with; the default of 0 replaces them.
        if (game.flags) s.flags = *game.flags;
        s.scrollAddress = game.scrollAddress;
        s.scrollAddress2 = game.scrollAddress2;
        s.scrollScale = game.scrollPercent;
        s.scrollOffset = game.scrollOffset;
        s.extraSettings = game.extraSettings;
        entries.push_back(*entry);
    }

    ImageJob job;
    std::vector<const GameEntry*> listed;
    // Pointers are taken only after entries has stopped growing, since a push_back that
    // reallocates would leave them dangling.
    for (const GameEntry& entry : entries)
        listed.push_back(&entry);
    job.startDir = m_folder.str();
    job.pieces = {builtinPieces().emulator, blocks.backgroundBin, blocks.backgroundPal, blocks.fontBin,
                  blocks.fontPal};
    std::string path = (m_folder.path() / "Faldrane.GBA").string();
    if (!writeImage(path, job, listed)) return std::nullopt;

    for (const GameEntry& entry : entries) {
        std::string title(entry.settings.titleText());
        for (char& c : title)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        m_written.push_back({title, entry.settings.romSize, entry.settings.crc});
    }
    return path;
}

std::string ImageMaker::buildEmpty(const MenuGraphics& graphics) const {
    std::vector<uint8_t> count;
    test::appendLe32(count, 0);
    return buildRaw(
        "Empty.GBA",
        {graphics.pictureBlock(), graphics.paletteBlock(), graphics.fontBlock(), graphics.fontPaletteBlock()},
        count);
}

std::string ImageMaker::buildRaw(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks,
                                 const std::vector<uint8_t>& tail) const {
    std::span<const uint8_t> emulator = builtinPieces().emulator;
    std::vector<uint8_t> image(emulator.begin(), emulator.end());
    for (const std::vector<uint8_t>& block : blocks) {
        // The length counts the block's own bytes, not the field. No padding follows a block, and
        // an empty one still contributes its zero length.
        test::appendLe32(image, static_cast<uint32_t>(block.size()));
        image.insert(image.end(), block.begin(), block.end());
    }
    image.insert(image.end(), tail.begin(), tail.end());
    writeFile(name, image);
    return (m_folder.path() / name).string();
}

} // namespace faldrane::gba
