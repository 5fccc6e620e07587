/*
 * Decodes PNG bytes into a PngImage and encodes indexed pixels as PNG, with libpng working on
 * memory buffers through small read and write callbacks. decodePng and encodeIndexedPng check
 * their arguments and own the buffers; runDecode and runEncode make the libpng calls on references
 * to them. A libpng error lands in onPngError, which stores the text in the shared PngContext and
 * jumps back into the run function, which frees the libpng structs and returns false. The public
 * function then turns the context into a GfxError. The two file helpers at the end wrap whole-file
 * reading and atomic writing in the same result types.
 */
#include "gfx/png_io.h"

#include "core/atomic_file.h"
#include "core/whole_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace faldrane::gfx {
namespace {

// libpng reports errors through a callback that must not return; it jumps back to the setjmp
// of the function that runs libpng. Everything with a destructor lives outside that function's
// jump region (in the caller), so the jump skips no destructor.
struct PngContext {
    // Filled before the jump, since the callback's own text cannot be returned; longer messages
    // are cut to 255 characters.
    char message[256] = {};
    // Tells a size refusal apart from a corrupt file, as both leave runDecode through the same
    // error jump.
    bool tooLarge = false;
};

// The limit is inclusive: 4096 passes and 4097 is refused. At four bytes per pixel it bounds the
// pixel buffer to 4096 x 4096 x 4 = 67,108,864 bytes.
constexpr png_uint_32 kLargestSide = 4096;

void onPngError(png_structp png, png_const_charp text) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", text ? text : "unknown error");
    png_longjmp(png, 1);
}

// Given to libpng because a null warning callback selects its default, which prints to stderr.
// Decoding goes on after a warning.
void onPngWarning(png_structp, png_const_charp) {}

struct MemoryReader {
    std::span<const uint8_t> bytes;
    size_t position = 0;
};

void readFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Subtracting instead of adding keeps the test free of overflow, and position never passes the
    // size, so the difference cannot wrap. With 100 bytes, position 92 and length 12, 8 < 12 ends
    // the decode; png_error does not return, so the copy below is not reached.
    if (reader->bytes.size() - reader->position < length) {
        png_error(png, "the file ends early");
    }
    std::memcpy(data, reader->bytes.data() + reader->position, length);
    reader->position += length;
}

void writeToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here, but the function must exist: with a null one libpng falls back to a
// default flush that treats the io pointer as a FILE*.
void flushMemory(png_structp) {}

// Decodes into `image`; false with context.message set on failure.
bool runDecode(MemoryReader& reader, PngImage& image, std::vector<png_bytep>& rows, PngContext& context) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(context.message, sizeof context.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 on the direct call and non-zero when onPngError jumps here, so this branch
    // cleans up after an error raised further down. The image may be half filled by then;
    // decodePng drops it.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Pictures far larger than any block are refused before their rows are allocated.
    if (width > kLargestSide || height > kLargestSide) {
        // Set before png_error, which jumps away at once; decodePng looks at this flag before the
        // message.
        context.tooLarge = true;
        png_error(png, "too large");
    }
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    image.width = width;
    image.height = height;
    image.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    if (image.indexed) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_color_16p unused = nullptr;
        // tRNS may list fewer alphas than there are palette entries, and the rest are opaque: with
        // 4 entries and 2 alphas, entries 2 and 3 get 255. Without the chunk alphaCount stays 0
        // and the whole palette is opaque.
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_get_tRNS(png, info, &alpha, &alphaCount, &unused);
        }
        image.palette.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            image.palette[i] = {entries[i].red, entries[i].green, entries[i].blue,
                                static_cast<uint8_t>(i < alphaCount ? alpha[i] : 255)};
        }
        // Spreads 1, 2 and 4-bit indexes to one byte each without scaling them, so they still
        // index the palette.
        if (bitDepth < 8) png_set_packing(png);
    } else {
        // These calls request conversions that together turn grey, RGB and 16-bit pictures into
        // 8-bit RGBA. The filler supplies alpha 255 where the file has no alpha channel; the row
        // size check below confirms the four bytes per pixel.
        if (bitDepth == 16) png_set_strip_16(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (!(colourType & PNG_COLOR_MASK_ALPHA)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Applies the requested conversions to `info`, so it must come after them and before
    // png_get_rowbytes, which would otherwise give the row size as stored in the file.
    png_read_update_info(png, info);

    const size_t rowBytes = png_get_rowbytes(png, info);
    const size_t pixelBytes = image.indexed ? 1 : 4;
    // libpng writes rowBytes into each row, while colourAt steps by pixelBytes, so the two must
    // agree: a picture 100 wide needs 100 bytes indexed or 400 as RGBA.
    if (rowBytes != size_t{width} * pixelBytes) png_error(png, "unexpected row layout");
    // Sized once before the row pointers are taken; a later resize could move the buffer and leave
    // them dangling.
    image.pixels.resize(rowBytes * height);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.pixels.data() + y * rowBytes;
    png_read_image(png, rows.data());
    // Reads the chunks behind the pixels, so an error there fails the decode although the pixels
    // are complete.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// `entries` must match `palette` in length, as only the size of `palette` is used here, and `rows`
// must hold `height` pointers to `width` index bytes each.
bool runEncode(uint32_t width, uint32_t height, std::span<const Rgba> palette, std::vector<uint8_t>& out,
               std::vector<png_color>& entries, std::vector<png_byte>& alpha,
               std::vector<png_const_bytep>& rows, PngContext& context) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(context.message, sizeof context.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, writeToMemory, flushMemory);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, entries.data(), static_cast<int>(palette.size()));
    if (!alpha.empty()) {
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
    png_write_info(png, info);
    // The cast satisfies libpng's non-const signature; writing only reads the rows.
    png_write_rows(png, const_cast<png_bytepp>(rows.data()), height);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// The caller keeps x < width and y < height, as neither is checked. In a picture 10 wide, (3, 2)
// is pixel 23: byte 23 when indexed, bytes 92 to 95 as RGBA. An index past the palette gives
// opaque black.
Rgba PngImage::colourAt(uint32_t x, uint32_t y) const {
    const size_t at = size_t{y} * width + x;
    if (indexed) {
        const uint8_t index = pixels[at];
        return index < palette.size() ? palette[index] : Rgba{0, 0, 0, 255};
    }
    const uint8_t* p = &pixels[at * 4];
    return {p[0], p[1], p[2], p[3]};
}

GfxResult<PngImage> decodePng(std::span<const uint8_t> png, std::string_view name) {
    if (png.size() < 8 || png_sig_cmp(png.data(), 0, 8) != 0) {
        return GfxError{GfxErrorKind::CorruptPng, std::string(name), "not a PNG file"};
    }
    MemoryReader reader{png, 0};
    PngImage image;
    std::vector<png_bytep> rows;
    PngContext context;
    if (!runDecode(reader, image, rows, context)) {
        if (context.tooLarge) {
            return GfxError{GfxErrorKind::WrongSize, std::string(name),
                            "the picture is larger than 4096 x 4096 pixels"};
        }
        return GfxError{GfxErrorKind::CorruptPng, std::string(name),
                        std::string("corrupt PNG: ") + context.message};
    }
    return image;
}

GfxResult<std::vector<uint8_t>> encodeIndexedPng(uint32_t width, uint32_t height,
                                                 std::span<const uint8_t> indexes,
                                                 std::span<const Rgba> palette) {
    if (palette.empty() || palette.size() > 256 || width == 0 || height == 0 ||
        indexes.size() != size_t{width} * height) {
        return GfxError{GfxErrorKind::WrongSize,
                        {},
                        "a picture to encode needs width x height "
                        "indexes and 1 to 256 colours"};
    }
    std::vector<png_color> entries(palette.size());
    std::vector<png_byte> alpha;
    for (size_t i = 0; i < palette.size(); ++i) {
        entries[i] = {palette[i].r, palette[i].g, palette[i].b};
        // Grows the list just up to the last entry that is not opaque, so tRNS stays short. Alphas
        // 255, 0, 255, 128, 255 give four bytes, and the fifth entry is opaque by default. The
        // next loop replaces the 255 placeholders with the real values.
        if (palette[i].a != 255) alpha.resize(i + 1, 255);
    }
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = palette[i].a;
    std::vector<png_const_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y)
        rows[y] = indexes.data() + size_t{y} * width;
    std::vector<uint8_t> out;
    PngContext context;
    if (!runEncode(width, height, palette, out, entries, alpha, rows, context)) {
        return GfxError{
            GfxErrorKind::CannotWrite, {}, std::string("PNG encoding failed: ") + context.message};
    }
    return out;
}

GfxResult<std::vector<uint8_t>> readFileBytes(const std::string& path) {
    WholeFile file = readWholeFile(path);
    if (file.status != WholeFile::Status::Read) return GfxError{GfxErrorKind::CannotRead, path, file.reason};
    return std::move(file.bytes);
}

GfxStatus writeFileBytes(const std::string& path, std::span<const uint8_t> bytes) {
    AtomicFile file(path);
    // unused
    if (!file.open() || !file.write(bytes.data(), bytes.size()) || !file.commit(true))
        return GfxError{GfxErrorKind::CannotWrite, path, file.errorText()};
    return Done{};
}

} // namespace faldrane::gfx
