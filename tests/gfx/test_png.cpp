/*
 * Turns a RawPng into the bytes of a PNG file in memory. writeRawPng prepares the palette and the
 * row pointers, and encode hands them to libpng, which sends its output through appendBytes into a
 * vector.
 */
#include "test_png.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace faldrane::gfx::test {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// With a null flush function libpng would fall back on its own, which takes the io pointer for a
// FILE.
void noFlush(png_structp) {}

// libpng reports errors by longjmp, which skips destructors, so the vectors belong to the caller
// and no local here needs cleaning up but the libpng structs.
bool encode(const RawPng& in, std::vector<uint8_t>& out, std::vector<png_color>& palette,
            std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, in.width, in.height, in.bitDepth, in.colourType,
                 in.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!in.paletteAlpha.empty()) {
        png_set_tRNS(png, info, in.paletteAlpha.data(), int(in.paletteAlpha.size()), nullptr);
    }
    png_write_info(png, info);
    // PNG stores 16-bit samples big-endian.
    if (in.bitDepth == 16) png_set_swap(png); // rows hold 16-bit samples little-endian
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<uint8_t> writeRawPng(const RawPng& in) {
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < in.paletteRgb.size(); i += 3) {
        palette.push_back({in.paletteRgb[i], in.paletteRgb[i + 1], in.paletteRgb[i + 2]});
    }
    // Height must not be zero. For 3 x 2 pixels of 16-bit RGB this is 36 / 2 = 18.
    const size_t rowBytes = in.rows.size() / in.height;
    std::vector<png_bytep> rows(in.height);
    // libpng wants non-const row pointers; the copy must live until encode returns.
    std::vector<uint8_t> copy = in.rows;
    for (uint32_t y = 0; y < in.height; ++y)
        rows[y] = copy.data() + y * rowBytes;
    std::vector<uint8_t> out;
    if (!encode(in, out, palette, rows)) throw std::runtime_error("libpng could not write the fixture");
    return out;
}

std::vector<uint8_t> rgbaPng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    RawPng raw;
    raw.width = width;
    raw.height = height;
    raw.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    raw.rows = rgba;
    return writeRawPng(raw);
}

} // namespace faldrane::gfx::test
