// SPDX-License-Identifier: GPL-2.0-or-later
#include "video/frame_painter.h"

#include <array>
#include <cstring>
#include <stdexcept>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// Copies a plane of width x height pixels of pixelBytes each into dst, every pixel
// repeated across and down `factor` times.
void enlarge(const std::uint8_t* src, int srcStride, int width, int height, int pixelBytes,
             std::uint8_t* dst, int dstStride, int factor) {
    // The bytes of an enlarged row that hold pixels, which may be fewer than dstStride; whatever
    // padding follows them in dst is left untouched.
    const std::size_t rowBytes = static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(factor) *
                                 static_cast<std::size_t>(pixelBytes);
    for (int y = 0; y < height; ++y) {
        // Widened before multiplying, so that the offsets into a large enlarged picture are not
        // computed in int.
        const std::uint8_t* in = src + static_cast<std::ptrdiff_t>(y) * srcStride;
        std::uint8_t* first = dst + static_cast<std::ptrdiff_t>(y) * factor * dstStride;
        std::uint8_t* out = first;
        for (int x = 0; x < width; ++x, in += pixelBytes) {
            for (int repeat = 0; repeat < factor; ++repeat, out += pixelBytes) {
                std::memcpy(out, in, static_cast<std::size_t>(pixelBytes));
            }
        }
        // The first row is already in place, so factor - 1 copies of it finish the block; at
        // factor 1 there are none.
        for (int repeat = 1; repeat < factor; ++repeat) {
            std::memcpy(first + static_cast<std::ptrdiff_t>(repeat) * dstStride, first, rowBytes);
        }
    }
}

// The VGA's levels are 0, 0x55, 0xAA and 0xFF on each channel: two bits each give a
// colour's place in a table of 64.
int levelIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    // Dividing by 0x55 turns the four levels into 0 to 3, so (0xAA, 0x55, 0) gives 2 << 4 | 1 << 2
    // | 0 = 36. No byte gives more than 3, so the result never passes 63.
    return (red / 0x55) << 4 | (green / 0x55) << 2 | blue / 0x55;
}

} // namespace

FramePainter::FramePainter(AVPixelFormat format, int scale) : format_(format), scale_(scale) {
    // Indexed pictures are matched to the palette without libswscale, so converter_ stays null,
    // which sws_freeContext accepts.
    if (format == AV_PIX_FMT_PAL8) {
        return;
    }
    // 4:2:0 is also converted as 4:4:4, keeping a chroma sample for each screen pixel; paint gets
    // the coarser chroma by enlarging those planes half as much.
    const AVPixelFormat converted = format == AV_PIX_FMT_BGR0 ? format : AV_PIX_FMT_YUV444P;
    converter_ = sws_getContext(
        SCREEN_WIDTH_PX, SCREEN_HEIGHT_PX, AV_PIX_FMT_RGB24, SCREEN_WIDTH_PX, SCREEN_HEIGHT_PX,
        converted, SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!converter_) {
        throw std::runtime_error(std::string("FFmpeg cannot convert to ") +
                                 av_get_pix_fmt_name(format));
    }
    if (converted == AV_PIX_FMT_YUV444P) {
        // The screen's full-range RGB into BT.709's matrix at limited range, as tagged.
        sws_setColorspaceDetails(converter_, sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
        // One byte a sample and no padding: 720 x 400 = 288,000 bytes for each of the three
        // planes.
        for (std::size_t plane = 0; plane < planes_.size(); ++plane) {
            planeStrides_[plane] = SCREEN_WIDTH_PX;
            planes_[plane].resize(static_cast<std::size_t>(SCREEN_WIDTH_PX) * SCREEN_HEIGHT_PX);
        }
    } else {
        // BGR0 packs four bytes a pixel into one plane, 2,880 a row; the other two planes stay
        // empty.
        planeStrides_[0] = SCREEN_WIDTH_PX * 4;
        planes_[0].resize(static_cast<std::size_t>(planeStrides_[0]) * SCREEN_HEIGHT_PX);
    }
}

FramePainter::~FramePainter() {
    sws_freeContext(converter_);
}

// The image must be 720 x 400, the size the converter and its planes were made for, and the frame
// already allocated at scale times that and writable, which VideoTrack sees to before each call.
void FramePainter::paint(const RgbImage& image, AVFrame& frame) {
    if (format_ == AV_PIX_FMT_PAL8) {
        paintIndexed(image, frame);
        return;
    }
    const std::array<const std::uint8_t*, 1> source{image.rgb.data()};
    const std::array<int, 1> sourceStride{image.widthPx * 3};
    const std::array<std::uint8_t*, 3> planes{planes_[0].data(), planes_[1].data(),
                                              planes_[2].data()};
    sws_scale(converter_, source.data(), sourceStride.data(), 0, image.heightPx, planes.data(),
              planeStrides_.data());
    if (format_ == AV_PIX_FMT_BGR0) {
        enlarge(planes[0], planeStrides_[0], image.widthPx, image.heightPx, 4, frame.data[0],
                frame.linesize[0], scale_);
        return;
    }
    const bool halfChroma = format_ == AV_PIX_FMT_YUV420P;
    // At scale 2 the luma factor is 2 and the chroma factor 1: 720 chroma samples across for 1,440
    // pixels. The halving is exact because pictureFormat picks 4:2:0 only at even scales.
    for (std::size_t plane = 0; plane < planes.size(); ++plane) {
        // 4:2:0's chroma has a sample for each 2 x 2 pixels: at an even scale, scale / 2
        // samples a screen pixel.
        const int factor = plane > 0 && halfChroma ? scale_ / 2 : scale_;
        enlarge(planes[plane], planeStrides_[plane], image.widthPx, image.heightPx, 1,
                frame.data[plane], frame.linesize[plane], factor);
    }
}

void FramePainter::paintIndexed(const RgbImage& image, AVFrame& frame) {
    // Starts at zero, so levels that no VGA colour has fall to index 0.
    std::array<std::uint8_t, 64> indexOfLevels{};
    auto* palette = reinterpret_cast<std::uint32_t*>(frame.data[1]);
    // PAL8 keeps its 256 palette entries in data[1]; those past the VGA's colours stay zero
    // instead of holding leftover bytes.
    std::memset(palette, 0, 256 * sizeof(std::uint32_t));
    for (std::size_t index = 0; index < VGA_PALETTE.size(); ++index) {
        const RgbColor& color = VGA_PALETTE[index];
        indexOfLevels[static_cast<std::size_t>(levelIndex(color.red, color.green, color.blue))] =
            static_cast<std::uint8_t>(index);
        // Each entry is a 32-bit word with opaque alpha on top: (0xAA, 0x55, 0) becomes
        // 0xFFAA5500.
        palette[index] = 0xFF000000u | static_cast<std::uint32_t>(color.red) << 16 |
                         static_cast<std::uint32_t>(color.green) << 8 | color.blue;
    }
    std::vector<std::uint8_t>& indices = planes_[0];
    // The constructor leaves this plane empty for PAL8; the first picture allocates it and later
    // ones of the same size reuse it.
    indices.resize(static_cast<std::size_t>(image.widthPx) *
                   static_cast<std::size_t>(image.heightPx));
    for (std::size_t pixel = 0; pixel < indices.size(); ++pixel) {
        const std::uint8_t* rgb = image.rgb.data() + pixel * 3;
        indices[pixel] =
            indexOfLevels[static_cast<std::size_t>(levelIndex(rgb[0], rgb[1], rgb[2]))];
    }
    enlarge(indices.data(), image.widthPx, image.widthPx, image.heightPx, 1, frame.data[0],
            frame.linesize[0], scale_);
}
