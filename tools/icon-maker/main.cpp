// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the desktop icon from the intro's own picture: icon-maker SIZE FILE writes a
// SIZE x SIZE PNG of the main show with picture two, as the renderer draws it.
#include "console/user_error.h"
#include "hosts/headless/headless_host.h"
#include "icon_image.h"
#include "render/png_writer.h"
#include "show/run_intro.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Picture two spells the game's name; at 10 s the opening is over and the main show is up.
constexpr int ICON_PICTURE = 2;
constexpr std::int64_t SHOWN_AT_MS = 10'000;
constexpr int LARGEST_ICON_PX = 1024;

ScreenState mainShow() {
    HeadlessHost host;
    host.stopAt(SHOWN_AT_MS);
    ScreenState shown;
    host.observeShows([&shown](std::int64_t, const ScreenState& screen) { shown = screen; });
    try {
        runIntro(host, ICON_PICTURE);
    } catch (const RunStopped&) {
    }
    return shown;
}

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
        const std::vector<std::uint8_t> png = encodePng(iconOf(renderScreen(mainShow()), size));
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
