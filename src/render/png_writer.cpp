// SPDX-License-Identifier: GPL-2.0-or-later
#include "render/png_writer.h"

#include <csetjmp>
#include <png.h>
#include <stdexcept>

namespace {

// Encodes pixel buffers to PNG in memory: encodePng picks the pixel layout, encodeRows builds the
// row pointers and writePng drives libpng, which hands its output to this callback in pieces. Each
// piece is appended to the vector registered as the I/O pointer, so the order of calls is the
// order of the file.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// Passed because libpng would replace a null flush callback with its default, which treats the I/O
// pointer as a stdio file.
void flushNothing(png_structp /*png*/) {}

// libpng reports errors by longjmp, so this frame holds nothing that needs destroying; the
// caller owns the output and the row pointers.
bool writePng(int widthPx, int heightPx, int colorType, std::vector<std::uint8_t>& bytes,
              png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called and nonzero when libpng jumps back with an error. Both
    // pointers are assigned before it and unchanged until the cleanup, so they are still valid
    // there.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(widthPx), static_cast<png_uint_32>(heightPx),
                 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // png_write_png takes its pixels from the info struct, so the header and rows must be set
    // first.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> encodeRows(int widthPx, int heightPx, const std::uint8_t* pixels,
                                     std::size_t bytesPerPixel, int colorType) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(heightPx));
    const std::size_t rowBytes = static_cast<std::size_t>(widthPx) * bytesPerPixel;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        // libpng's row type is not const, but writing with the identity transform only reads the
        // pixels.
        rows[y] = const_cast<png_bytep>(pixels + y * rowBytes);
    }
    std::vector<std::uint8_t> bytes;
    if (!writePng(widthPx, heightPx, colorType, bytes, rows.data())) {
        // Thrown only after writePng has returned, so the vectors here are destroyed normally.
        throw std::runtime_error("the PNG library could not write the image");
    }
    return bytes;
}

} // namespace

std::vector<std::uint8_t> encodePng(const RgbImage& image) {
    return encodeRows(image.widthPx, image.heightPx, image.rgb.data(), 3, PNG_COLOR_TYPE_RGB);
}

std::vector<std::uint8_t> encodePng(const RgbaImage& image) {
    return encodeRows(image.widthPx, image.heightPx, image.rgba.data(), 4, PNG_COLOR_TYPE_RGBA);
}
