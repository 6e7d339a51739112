// SPDX-License-Identifier: GPL-2.0-or-later
#include "window_icon_header.h"

#include "intro_icon.h"

#include <cstdint>
#include <iomanip>
#include <sstream>

namespace {

// Renders the icon once for each requested size and writes the pixels out as the text of a C++
// array. The values are gathered in a stream of their own while they are counted, because the
// array's length stands ahead of them in the finished header. Each pixel passes through argb,
// which reorders its four bytes into one number.
constexpr int VALUES_A_LINE = 8;

std::uint32_t argb(const RgbaImage& icon, std::size_t pixel) {
    const std::uint8_t* rgba = &icon.rgba[pixel * 4];
    // Bytes 11 22 33 FF (hex) become 0xFF112233; widening before the shift keeps a large alpha
    // from overflowing int.
    return static_cast<std::uint32_t>(rgba[3]) << 24 | static_cast<std::uint32_t>(rgba[0]) << 16 |
           static_cast<std::uint32_t>(rgba[1]) << 8 | rgba[2];
}

} // namespace

std::string windowIconHeader(const std::vector<int>& sizesPx) {
    std::ostringstream values;
    std::size_t count = 0;
    for (const int sizePx : sizesPx) {
        const RgbaImage icon = introIcon(sizePx);
        values << "    " << sizePx << ", " << sizePx << ",";
        count += 2;
        const std::size_t pixels = icon.rgba.size() / 4;
        for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
            // The width lasts for one number only and is set again each time, while hex would stay
            // on and spoil the next size's decimal width and height.
            values << (pixel % VALUES_A_LINE == 0 ? "\n    " : " ") << "0x" << std::hex
                   << std::uppercase << std::setw(8) << std::setfill('0') << argb(icon, pixel)
                   << std::dec << ",";
        }
        values << "\n";
        count += pixels;
    }
    std::ostringstream text;
    text << "#pragma once\n\n// Made by icon-maker (tools/icon-maker/window_icon_header.h).\n\n"
            "#include <array>\n#include <cstdint>\n\n"
            "inline constexpr std::array<std::uint32_t, "
         << count << "> WINDOW_ICON{\n"
         << values.str() << "};\n";
    return text.str();
}
