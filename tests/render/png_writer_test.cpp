// SPDX-License-Identifier: GPL-2.0-or-later
#include "render/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

// Encodes an RGB and an RGBA image with encodePng and reads the bytes back through libpng's
// simplified API, expecting the same pixels. Both tests check the format flags libpng reports
// before they overwrite that format with the layout they want to compare.
TEST(EncodePng, ReadsBackAsTheSameRgbImage) {
    RgbImage image{SCREEN_WIDTH_PX, SCREEN_HEIGHT_PX, {}};
    image.rgb.resize(static_cast<std::size_t>(image.widthPx * image.heightPx * 3));
    for (std::size_t index = 0; index < image.rgb.size(); ++index) {
        // 2160 is one row's bytes, 720 * 3, so byte c of row r is 17r + 7c modulo 256. Without the
        // second term row 16 would equal row 0, and mixed-up rows could pass.
        image.rgb[index] = static_cast<std::uint8_t>(index * 7 + index / 2160);
    }
    const std::vector<std::uint8_t> bytes = encodePng(image);

    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&read, bytes.data(), bytes.size()), 0)
        << read.message;
    EXPECT_EQ(read.width, 720u);
    EXPECT_EQ(read.height, 400u);
    EXPECT_EQ(read.format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR);
    // Set before the buffer is made, because PNG_IMAGE_SIZE computes its size from the format.
    read.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(read));
    ASSERT_NE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr), 0) << read.message;
    EXPECT_EQ(pixels, image.rgb);
}

TEST(EncodePng, ReadsBackAsTheSameRgbaImage) {
    RgbaImage image{5, 3, {}};
    // Alpha is 0 for even pixels and 255 for odd ones: index 3 gives 0, index 7 gives 255. The
    // comparison below therefore also demands that transparent pixels keep their colours.
    for (std::size_t index = 0; index < 5 * 3 * 4; ++index) {
        // Opaque and transparent pixels alike, each channel its own value.
        image.rgba.push_back(
            static_cast<std::uint8_t>(index % 4 == 3 ? (index / 4 % 2) * 255 : index * 11));
    }
    const std::vector<std::uint8_t> bytes = encodePng(image);

    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_memory(&read, bytes.data(), bytes.size()), 0)
        << read.message;
    EXPECT_EQ(read.format & PNG_FORMAT_FLAG_ALPHA, PNG_FORMAT_FLAG_ALPHA);
    read.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(read));
    ASSERT_NE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr), 0) << read.message;
    EXPECT_EQ(pixels, image.rgba);
}

} // namespace
