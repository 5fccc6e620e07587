/*
 * Saves a frame as an 8-bit RGB PNG of exactly the screen size and loads such a file back through
 * libpng. Both directions report failure by their return value: a libpng error jumps back to the
 * setjmp point, where the PNG structs are destroyed, and the file is closed by its unique_ptr.
 * Reading accepts no other size or pixel format, so nothing is converted.
 */
#include "png_file.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace faldrane::gba {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

bool writePng(const std::string& path, const Frame& frame) {
    FilePtr file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both create calls, since info is also null when png is; the destroy call
    // accepts a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The frame must already hold kScreenWidth * kScreenHeight * 3 bytes, rows from top to bottom
    // without gaps.
    for (int y = 0; y < kScreenHeight; y++)
        png_write_row(png, &frame.rgb[static_cast<size_t>(y) * kScreenWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Flushing here brings out a failed write of buffered data, which the deleter's fclose would
    // discard.
    return std::fflush(file.get()) == 0;
}

std::optional<Frame> readPng(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    Frame frame;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Checked before any row is read: a wider or deeper image would make png_read_row write more
    // than one row's share of the buffer.
    bool fits = png_get_image_width(png, info) == kScreenWidth &&
                png_get_image_height(png, info) == kScreenHeight && png_get_bit_depth(png, info) == 8 &&
                png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
                png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
    if (fits) {
        frame.rgb.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3);
        for (int y = 0; y < kScreenHeight; y++)
            png_read_row(png, &frame.rgb[static_cast<size_t>(y) * kScreenWidth * 3], nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!fits) return std::nullopt;
    return frame;
}

} // namespace faldrane::gba
