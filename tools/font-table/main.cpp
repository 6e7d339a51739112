// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the screen renderer's font table: a glyph for each of the 256 code page 437 codes,
// from the Linux console's VGA font but for the few codes where that font departs from the
// VGA's ROM, which are drawn by code.
#include "console/user_error.h"
#include "drawn_glyphs.h"
#include "psf_font.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

std::string hexByte(std::uint8_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int{value};
    return text.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: font-table HEADER VGA_PSF_FONT\n";
        return 2;
    }
    try {
        const CodePageFont console = readPsfGlyphs(argv[2]);
        std::ostringstream text;
        text << "#pragma once\n\n// Made by font-table; see the README for the font it reads.\n\n"
                "#include <array>\n#include <cstdint>\n\n"
                "inline constexpr std::array<std::array<std::uint8_t, 16>, 256> VGA_FONT{{\n";
        for (std::size_t code = 0; code < console.size(); ++code) {
            const Glyph glyph = drawnGlyph(static_cast<std::uint8_t>(code)).value_or(console[code]);
            text << "    {";
            for (std::size_t line = 0; line < glyph.size(); ++line) {
                text << (line == 0 ? "" : ", ") << hexByte(glyph[line]);
            }
            text << "}, // " << code << "\n";
        }
        text << "}};\n";
        std::ofstream header(argv[1], std::ios::trunc);
        header << text.str();
        if (!header.flush()) {
            throw UserError(std::string(argv[1]) + ": cannot be written");
        }
    } catch (const UserError& error) {
        std::cerr << "font-table: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
