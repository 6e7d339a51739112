// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the desktop icon from the intro's own pictures: icon-maker SIZE FILE writes the
// SIZE x SIZE icon (intro_icon.h) as a PNG.
#include "console/user_error.h"
#include "intro_icon.h"
#include "render/png_writer.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: icon-maker SIZE FILE\n";
        return 2;
    }
    try {
        const int size = parseSize(argv[1]);
        const std::vector<std::uint8_t> png = encodePng(introIcon(size));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        if (!out.flush()) {
            throw UserError(std::string("cannot write ") + argv[2]);
        }
    } catch (const UserError& error) {
        std::cerr << "icon-maker: " << error.what() << '\n';
        return 2;
    }
    return 0;
}
