// SPDX-License-Identifier: GPL-2.0-or-later
#include "render/png_writer.h"

#include <csetjmp>
#include <png.h>
#include <stdexcept>

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flushNothing(png_structp /*png*/) {}

// libpng reports errors by longjmp, so this frame holds nothing that needs destroying; the
// caller owns the output and the row pointers.
bool writePng(const RgbImage& image, std::vector<std::uint8_t>& bytes, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.widthPx),
                 static_cast<png_uint_32>(image.heightPx), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<std::uint8_t> encodePng(const RgbImage& image) {
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.heightPx));
    const auto rowBytes = static_cast<std::size_t>(image.widthPx) * 3;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = const_cast<png_bytep>(image.rgb.data() + y * rowBytes);
    }
    std::vector<std::uint8_t> bytes;
    if (!writePng(image, bytes, rows.data())) {
        throw std::runtime_error("the PNG library could not write the image");
    }
    return bytes;
}
