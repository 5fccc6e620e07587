/*
 * Makes menu graphics for the tests, packs and unpacks them, and works out from a frame's pixels
 * what text and picture a screen shows. A MenuGraphics is the centre of it: makeTestGraphics draws
 * one from the small letter table, the variants change a copy, the block methods pack it and
 * unpackGraphics brings blocks back. To read text, titleGlyphs or smallGlyphs first gives the
 * glyphs as coloured pixels and readCells then looks for exactly those colours, so the palette
 * passed in must be the one on screen. Nothing is kept between calls.
 */
#include "test_graphics.h"

#include "gba/menu/pixel_font.h"

#include <algorithm>
#include <string_view>

namespace faldrane::gba {

namespace {

// Glyph 0 of the font bytes belongs to this code, so every offset into them subtracts it; lower
// codes have no place there.
constexpr int kFirstCode = 32;

// Rows of a 5 x 7 glyph, '#' for ink.
struct SmallGlyph {
    char code;
    // Each row needs five characters, as drawFont reads columns 0 to 4 without looking at the
    // length.
    std::array<std::string_view, 7> rows;
};

// clang-format off
constexpr SmallGlyph kSmallFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#"}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
};
// clang-format on

constexpr uint16_t bgr555(int r, int g, int b) {
    // Each part must be 0 to 31, or it spills into the next colour's bits. bgr555(31, 31, 0) is
    // 0x03FF.
    return static_cast<uint16_t>(r | g << 5 | b << 10);
}

// The cell's four 32-byte tiles follow each other as top left, top right, bottom left, bottom
// right, with 4 bytes per tile row. For 'A' at (9, 10) that is 128 * 33 + 32 * 3 + 2 * 4 + 0 =
// 4328. The code must be 32 to 159 and the colour 0 to 15. glyphPixel uses the same formula, so
// the two must change together.
void setGlyphPixel(std::vector<uint8_t>& font, int c, int x, int y, int colour) {
    size_t at = kGlyphBytes * (c - kFirstCode) + 32 * ((y / 8) * 2 + x / 8) + (y % 8) * 4 + (x % 8) / 2;
    // Two pixels share a byte, the left one in the low half. The other half is kept because the
    // neighbour may already be drawn.
    if (x % 2)
        font[at] = static_cast<uint8_t>((font[at] & 0x0F) | colour << 4);
    else
        font[at] = static_cast<uint8_t>((font[at] & 0xF0) | colour);
}

std::vector<uint8_t> littleEndian(std::span<const uint16_t> values) {
    std::vector<uint8_t> out;
    for (uint16_t v : values) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

// Colour index 0 is transparent and entries of value 0 count as unused. Without that test the
// empty palette entries would make every black pixel pass as ink.
bool isInk(const MenuGraphics& graphics, uint32_t rgb) {
    for (int i = 1; i < 16; i++)
        if (graphics.fontPalette[i] && rgbFrom555(graphics.fontPalette[i]) == rgb) return true;
    return false;
}

} // namespace

// Greedy packing: at each position the longest match wins, and the nearest one among equals.
// Twenty zero bytes with the default distances give the header 10 14 00 00, the flags 20, two
// literals 00 00 and the reference F0 01 (length 18, distance 2), then three bytes of padding.
std::vector<uint8_t> lz77Encode(std::span<const uint8_t> data, bool distanceOne) {
    constexpr size_t kMinLength = 3, kMaxLength = 18, kMaxDistance = 4096;
    const size_t kMinDistance = distanceOne ? 1 : 2;
    std::vector<uint8_t> out = {0x10, static_cast<uint8_t>(data.size()),
                                static_cast<uint8_t>(data.size() >> 8),
                                static_cast<uint8_t>(data.size() >> 16)};
    size_t pos = 0;
    while (pos < data.size()) {
        // The flag byte goes out before its eight tokens are known, so its position is remembered
        // and bits are set in it later, the highest for the first token.
        size_t flagAt = out.size();
        out.push_back(0);
        for (int token = 0; token < 8 && pos < data.size(); token++) {
            size_t bestLength = 0, bestDistance = 0;
            size_t limit = std::min(kMaxLength, data.size() - pos);
            // Distances stop at pos, so a reference never points before the start of the data.
            for (size_t distance = kMinDistance; distance <= std::min(kMaxDistance, pos); distance++) {
                size_t length = 0;
                // The match may run on past pos into the bytes it is itself describing, which is
                // how a short distance covers a long run.
                while (length < limit && data[pos + length] == data[pos + length - distance])
                    length++;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                    if (length == limit) break;
                }
            }
            // A reference takes two bytes and its length field counts from 3, so shorter matches
            // go out as literals.
            if (bestLength >= kMinLength) {
                out[flagAt] |= static_cast<uint8_t>(0x80 >> token);
                // The length less 3 fills the high four bits, and the distance less 1 the other
                // twelve, high part first. Length 5 at distance 300 gives 21 2B.
                out.push_back(static_cast<uint8_t>((bestLength - 3) << 4 | (bestDistance - 1) >> 8));
                out.push_back(static_cast<uint8_t>(bestDistance - 1));
                pos += bestLength;
            } else {
                out.push_back(data[pos++]);
            }
        }
    }
    while (out.size() % 4)
        out.push_back(0);
    return out;
}

// An empty result also comes from a valid stream of size 0, so callers that care compare the size
// with what they expect.
std::vector<uint8_t> lz77Decode(std::span<const uint8_t> stream) {
    if (stream.size() < 4 || stream[0] != 0x10) return {};
    size_t size = stream[1] | size_t{stream[2]} << 8 | size_t{stream[3]} << 16;
    std::vector<uint8_t> out;
    size_t at = 4;
    while (out.size() < size) {
        if (at >= stream.size()) return {};
        uint8_t flags = stream[at++];
        // Both loops end as soon as the stated size is reached, so unused flag bits and the
        // padding at the end are not read as tokens.
        for (int token = 0; token < 8 && out.size() < size; token++) {
            if (!(flags & (0x80 >> token))) {
                if (at >= stream.size()) return {};
                out.push_back(stream[at++]);
                continue;
            }
            if (at + 1 >= stream.size()) return {};
            size_t length = (stream[at] >> 4) + 3;
            size_t distance = ((stream[at] & 0x0F) << 8 | stream[at + 1]) + 1;
            at += 2;
            // A reference to before the first output byte makes the stream malformed; without this
            // test the index below would wrap round.
            if (distance > out.size()) return {};
            // Copying byte by byte lets a reference read bytes it has just written, as a length
            // greater than the distance requires. A match that runs past the stated size is cut
            // there.
            for (size_t i = 0; i < length && out.size() < size; i++)
                out.push_back(out[out.size() - distance]);
        }
    }
    return out;
}

// The top three bits are repeated at the bottom so that the full range is reached: 31 becomes 255
// and 16 becomes 132. Red comes from the lowest bits of the colour but ends up in the highest
// byte.
uint32_t rgbFrom555(uint16_t colour) {
    auto widen = [](uint32_t c5) { return (c5 << 3) | (c5 >> 2); };
    return widen(colour & 31) << 16 | widen((colour >> 5) & 31) << 8 | widen((colour >> 10) & 31);
}

// Reads what setGlyphPixel writes: odd columns are in the high half of the byte. Nothing is
// range-checked, so c must be 32 to 159 and x and y 0 to 15.
int MenuGraphics::glyphPixel(int c, int x, int y) const {
    size_t at = kGlyphBytes * (c - kFirstCode) + 32 * ((y / 8) * 2 + x / 8) + (y % 8) * 4 + (x % 8) / 2;
    return x % 2 ? font[at] >> 4 : font[at] & 0x0F;
}

std::vector<uint8_t> MenuGraphics::pictureBlock() const {
    return lz77Encode(picture);
}
std::vector<uint8_t> MenuGraphics::paletteBlock() const {
    return lz77Encode(littleEndian(palette));
}
std::vector<uint8_t> MenuGraphics::fontBlock() const {
    return lz77Encode(font);
}
// Unlike the other three blocks this one is not compressed: 16 colours as 32 plain bytes, which is
// how unpackGraphics reads it.
std::vector<uint8_t> MenuGraphics::fontPaletteBlock() const {
    return littleEndian(fontPalette);
}

uint32_t MenuGraphics::pictureRgb(int x, int y) const {
    return rgbFrom555(palette[picture[static_cast<size_t>(y) * kScreenWidth + x]]);
}

namespace {

// Clears the whole font first, so a redraw at another `left` leaves no old pixels. With left 3 the
// ink spans columns 3 to 12 and the shadow reaches 13; rows end at 14 and 15. A `left` above 5
// would push the shadow out of the cell.
void drawFont(MenuGraphics& g, int left) {
    g.font.assign(kGlyphs * kGlyphBytes, 0);
    for (const SmallGlyph& glyph : kSmallFont)
        for (int row = 0; row < 7; row++)
            for (int column = 0; column < 5; column++) {
                if (glyph.rows[row][column] != '#') continue;
                // Each dot becomes 2 x 2 pixels at (left, 1) in the cell, with a shadow one
                // pixel down and to the right where no ink is.
                for (int dy = 0; dy < 2; dy++)
                    for (int dx = 0; dx < 2; dx++) {
                        int x = left + 2 * column + dx, y = 1 + 2 * row + dy;
                        // Ink is written whatever is there, so it replaces a shadow cast by an
                        // earlier dot, while the shadow below goes only on empty pixels. The
                        // result is the same as drawing all shadows first.
                        setGlyphPixel(g.font, glyph.code, x, y, 1);
                        if (g.glyphPixel(glyph.code, x + 1, y + 1) == 0)
                            setGlyphPixel(g.font, glyph.code, x + 1, y + 1, 2);
                    }
            }
}

} // namespace

MenuGraphics makeTestGraphics() {
    MenuGraphics g;
    // The bands are 6 pixels wide along x + y. The bottom right corner, (239 + 159) / 6 = 66,
    // wraps to index 2, so only indexes 0 to 63 appear.
    g.picture.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    for (int y = 0; y < kScreenHeight; y++)
        for (int x = 0; x < kScreenWidth; x++)
            g.picture[static_cast<size_t>(y) * kScreenWidth + x] = static_cast<uint8_t>(((x + y) / 6) % 64);
    // Dim blues: never the font's white or near-black.
    for (int i = 0; i < 256; i++)
        g.palette[i] = bgr555(2 + i % 16, 4 + (i / 16) % 16, 20);
    g.fontPalette[1] = bgr555(31, 31, 31);
    g.fontPalette[2] = bgr555(1, 1, 1);

    drawFont(g, 3);
    return g;
}

std::optional<MenuGraphics> unpackGraphics(std::span<const uint8_t> pictureBlock,
                                           std::span<const uint8_t> paletteBlock,
                                           std::span<const uint8_t> fontBlock,
                                           std::span<const uint8_t> fontPaletteBlock) {
    MenuGraphics g;
    g.picture = lz77Decode(pictureBlock);
    std::vector<uint8_t> palette = lz77Decode(paletteBlock);
    g.font = lz77Decode(fontBlock);
    // A malformed block was decoded to nothing, so the size tests catch it too. The font palette
    // may be longer than 32 bytes; the rest is ignored.
    if (g.picture.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight ||
        palette.size() != BACKGROUND_PAL_SIZE || g.font.size() != kGlyphs * kGlyphBytes ||
        fontPaletteBlock.size() < 32)
        return std::nullopt;
    for (size_t i = 0; i < 256; i++)
        g.palette[i] = static_cast<uint16_t>(palette[2 * i] | palette[2 * i + 1] << 8);
    for (size_t i = 0; i < 16; i++)
        g.fontPalette[i] = static_cast<uint16_t>(fontPaletteBlock[2 * i] | fontPaletteBlock[2 * i + 1] << 8);
    return g;
}

MenuGraphics makeOtherFont(const MenuGraphics& base) {
    MenuGraphics g = base;
    drawFont(g, 2);
    g.fontPalette[1] = bgr555(31, 31, 0);
    return g;
}

// Squares of 8 x 8 pixels in two colours. Only palette entries 200 and 201 are replaced; the
// picture uses no others.
MenuGraphics makeOtherPicture(const MenuGraphics& base) {
    MenuGraphics g = base;
    for (int y = 0; y < kScreenHeight; y++)
        for (int x = 0; x < kScreenWidth; x++)
            g.picture[static_cast<size_t>(y) * kScreenWidth + x] = ((x / 8 + y / 8) % 2) ? 200 : 201;
    g.palette[200] = bgr555(25, 4, 4);
    g.palette[201] = bgr555(4, 25, 4);
    return g;
}

// Blue stays at 26, so however light the colours get, none equals the pure white that
// makeTestGraphics gives its font.
MenuGraphics makeLightPicture(const MenuGraphics& base) {
    MenuGraphics g = base;
    for (int i = 0; i < 256; i++)
        g.palette[i] = bgr555(24 + i % 8, 24 + (i / 8) % 8, 26);
    return g;
}

// Rows below the screen are left out, but left and right are not clipped, so they must lie within
// 0 to kScreenWidth.
int pictureDifferences(const Frame& frame, const MenuGraphics& graphics, int y, int rows, int left,
                       int right) {
    int differences = 0;
    for (int row = y; row < y + rows && row < kScreenHeight; row++)
        for (int x = left; x < right; x++) {
            uint32_t shown = frame.pixel(x, row);
            if (shown != graphics.pictureRgb(x, row) && !isInk(graphics, shown)) differences++;
        }
    return differences;
}

namespace {

// Used only to compare colours: green weighs most, then red, then blue. White gives 217 and yellow
// 186.
uint32_t luminance(uint16_t c) {
    return 2 * (c & 31) + 4 * (c >> 5 & 31) + (c >> 10 & 31);
}

// The program's letter for a code at `scale` rows per row, one pixel in, with an optional
// shadow one pixel down and right: colour indexes.
std::vector<int> pixelLetter(int code, int height, int scale, int ink, int shadow) {
    // Codes outside the program's font take the box glyph, which is also how titleGlyphs and
    // smallGlyphs get the glyph for kBoxCode.
    int index = code >= PIXEL_FONT_FIRST && code <= PIXEL_FONT_LAST ? code : PIXEL_FONT_BOX;
    const PixelGlyph& glyph = kPixelFont[index - PIXEL_FONT_FIRST];
    std::vector<int> cell(8 * static_cast<size_t>(height), 0);
    // The letter fills columns 1 to 5, and only its height is scaled. The shadow asks for row y -
    // 1, which is -1 on the top row; the test for y >= 0 is needed because -1 / 2 would round to
    // row 0.
    auto inked = [&](int x, int y) {
        return y >= 0 && x >= 1 && x <= 5 && glyph.rows[y / scale][x - 1] == '#';
    };
    for (int y = 0; y < height; y++)
        for (int x = 0; x < 8; x++) {
            if (inked(x, y))
                cell[y * 8 + x] = ink;
            else if (shadow && inked(x - 1, y - 1))
                cell[y * 8 + x] = shadow;
        }
    return cell;
}

// Index 0 becomes -1 whatever the palette holds there. The pixels are 64-bit so that -1 cannot be
// mistaken for a colour, black being 0.
CellGlyph coloured(char code, const std::vector<int>& indexes, const std::array<uint16_t, 16>& palette) {
    CellGlyph glyph{code, {}};
    for (int i : indexes)
        glyph.pixels.push_back(i ? int64_t{rgbFrom555(palette[i])} : -1);
    return glyph;
}

} // namespace

std::vector<CellGlyph> titleGlyphs(const MenuGraphics* graphics, const std::array<uint16_t, 16>& palette) {
    // The brightest and darkest of entries 1 to 15 colour the replacement letters, the lowest
    // index winning a tie. With makeTestGraphics' palette the ink is 1 and the shadow 3, the first
    // unused entry, as 0 is darker than the near-black at 2. If all are equally bright there is no
    // shadow.
    int ink = 1, dark = 1;
    for (int i = 2; i < 16; i++) {
        if (luminance(palette[i]) > luminance(palette[ink])) ink = i;
        if (luminance(palette[i]) < luminance(palette[dark])) dark = i;
    }
    int shadow = dark != ink ? dark : 0;
    // The ink's extent is taken over all glyphs together, so that every letter is shifted or
    // narrowed alike. With no ink it stays at 16 and -1, which does not count as wide.
    int first = 16, last = -1;
    if (graphics)
        for (int c = kFirstCode; c < kFirstCode + kGlyphs; c++)
            for (int y = 0; y < kCell; y++)
                for (int x = 0; x < kCell; x++)
                    if (graphics->glyphPixel(c, x, y)) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
    bool narrow = last - first >= 8;
    // Ink of at most 8 columns is copied unscaled from a window centred on it: columns 4 to 11
    // give start 4. The clamp keeps the window inside the 16 columns.
    int start = std::clamp(narrow ? 0 : (first + last + 1) / 2 - 4, 0, 8);
    // A wide font is narrowed from the pairs of columns (0, 1), (2, 3), ... or, when that pairs
    // fewer unlike pixels in the digits and capitals and the last column is empty, (1, 2), (3, 4), ...
    int unlike[2] = {0, 0};
    if (graphics)
        for (int c = '0'; c <= 'Z'; c++)
            for (int y = 0; y < kCell; y++)
                for (int x = 0; x + 1 < kCell; x++)
                    unlike[x % 2] += graphics->glyphPixel(c, x, y) != graphics->glyphPixel(c, x + 1, y);
    // With shift 1, cell column 3 comes from font columns 5 and 6 instead of 6 and 7. Column 15
    // then falls outside the last pair, hence the test that it is empty.
    const int shift = narrow && last < kCell - 1 && unlike[1] < unlike[0] ? 1 : 0;
    // Shift 1 asks for column -1 in the first pair, which reads as empty.
    auto fontPixel = [&](int code, int x, int y) {
        return x >= 0 && x < kCell ? graphics->glyphPixel(code, x, y) : 0;
    };
    std::vector<CellGlyph> glyphs;
    for (int code = kFirstCode; code <= kBoxCode; code++) {
        std::vector<int> cell(8 * 16, 0);
        bool blank = true;
        if (graphics && code < kBoxCode)
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 8; x++) {
                    // Of a pair of columns the brighter inked pixel stays, so thin strokes survive
                    // and ink beats its shadow; an empty pixel gives way to any ink.
                    int p = fontPixel(code, narrow ? 2 * x - shift : start + x, y);
                    if (narrow) {
                        int b = fontPixel(code, 2 * x + 1 - shift, y);
                        if (!p || (b && luminance(palette[b]) > luminance(palette[p]))) p = b;
                    }
                    cell[y * 8 + x] = p;
                    blank = blank && !p;
                }
        // The box code skips the font and so always lands here. A space keeps its blank cell.
        if (blank && code != ' ') cell = pixelLetter(code, 16, 2, ink, shadow);
        glyphs.push_back(coloured(static_cast<char>(code), cell, palette));
    }
    return glyphs;
}

// One row of the letter per pixel row and no shadow, so index 1 is the only colour needed.
std::vector<CellGlyph> smallGlyphs(uint16_t colour) {
    std::array<uint16_t, 16> palette{};
    palette[1] = colour;
    std::vector<CellGlyph> glyphs;
    for (int code = kFirstCode; code <= kBoxCode; code++)
        glyphs.push_back(coloured(static_cast<char>(code), pixelLetter(code, 8, 1, 1, 0), palette));
    return glyphs;
}

// Each cell is tried against every glyph. Pixels without ink are not compared, so the picture
// behind the text does not matter.
std::string readCells(const Frame& frame, const std::vector<CellGlyph>& glyphs, int x, int y, int cells) {
    std::string text;
    for (int i = 0; i < cells; i++) {
        char read = '?';
        // Starting at -1 lets a blank glyph, with 0 ink, win when no inked glyph fits; '?' stays
        // only if nothing fits at all.
        int most = -1;
        for (const CellGlyph& glyph : glyphs) {
            int height = static_cast<int>(glyph.pixels.size() / 8), ink = 0;
            for (int p = 0; p < 8 * height && ink >= 0; p++) {
                int px = x + 8 * i + p % 8, py = y + p / 8;
                if (glyph.pixels[p] < 0) continue;
                // One wrong or off-screen ink pixel rules the glyph out and ends the loop over its
                // pixels.
                if (px < 0 || px >= kScreenWidth || py < 0 || py >= kScreenHeight ||
                    frame.pixel(px, py) != static_cast<uint32_t>(glyph.pixels[p]))
                    ink = -1;
                else
                    ink++;
            }
            // The most ink must win, because a letter can lie wholly within another, as a plain F
            // does within an E. On a tie the earlier glyph stays.
            if (ink > most) {
                most = ink;
                read = glyph.code;
            }
        }
        text.push_back(read);
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace faldrane::gba
