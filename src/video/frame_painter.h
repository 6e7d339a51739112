// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "render/screen_image.h"

#include <array>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;
struct SwsContext;

// Paints the 720 x 400 screen image into a frame of the encoder's picture format, each
// pixel a square of `scale` pixels. The colours are converted at the image's own size and
// the squares made afterwards, so a pixel's colour never reaches its neighbours: with
// 4:2:0 at an even scale each chroma sample covers whole squares of one pixel.
class FramePainter {
public:
    // Throws std::runtime_error when FFmpeg cannot convert to the format.
    FramePainter(AVPixelFormat format, int scale);
    ~FramePainter();
    FramePainter(const FramePainter&) = delete;
    FramePainter& operator=(const FramePainter&) = delete;

    void paint(const RgbImage& image, AVFrame& frame);

private:
    void paintIndexed(const RgbImage& image, AVFrame& frame);

    AVPixelFormat format_;
    int scale_;
    SwsContext* converter_ = nullptr;
    // The image converted at its own size, plane by plane.
    std::array<std::vector<std::uint8_t>, 3> planes_;
    std::array<int, 3> planeStrides_{};
};
