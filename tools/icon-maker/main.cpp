// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the intro's icon (intro_icon.h) from its own pictures: icon-maker SIZE FILE writes
// it SIZE x SIZE as a PNG, for the desktop; icon-maker --window-icon FILE SIZE... writes it
// at those sizes into a C++ header, for the window (window_icon_header.h).
#include "console/user_error.h"
#include "intro_icon.h"
#include "render/png_writer.h"
#include "window_icon_header.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr int LARGEST_ICON_PX = 1024;

int parseSize(const std::string& text) {
    int size = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, size);
    if (error != std::errc{} || stop != end || size < 1 || size > LARGEST_ICON_PX) {
        throw UserError("the size must be a whole number from 1 to " +
                        std::to_string(LARGEST_ICON_PX) + ", not '" + text + "'");
    }
    return size;
}

void writeFile(const char* path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        throw UserError(std::string("cannot write ") + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool windowIcon = argc >= 4 && std::string_view(argv[1]) == "--window-icon";
    if (argc != 3 && !windowIcon) {
        std::cerr << "usage: icon-maker SIZE FILE\n"
                     "       icon-maker --window-icon FILE SIZE...\n";
        return 2;
    }
    try {
        if (windowIcon) {
            std::vector<int> sizes;
            for (int index = 3; index < argc; ++index) {
                sizes.push_back(parseSize(argv[index]));
            }
            writeFile(argv[2], windowIconHeader(sizes));
        } else {
            const std::vector<std::uint8_t> png = encodePng(introIcon(parseSize(argv[1])));
            writeFile(argv[2],
                      std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        }
    } catch (const UserError& error) {
        std::cerr << "icon-maker: " << error.what() << '\n';
        return 2;
    }
    return 0;
}
