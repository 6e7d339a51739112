// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the screen renderer's font table: a glyph for each of the 256 code page 437 codes,
// the shades and block elements drawn exactly, the rest from the console's VGA font and,
// for the symbols that font lacks, from GNU Unifont.
#include "console/cp437.h"
#include "drawn_glyphs.h"
#include "psf_font.h"
#include "unifont_hex.h"

#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace {

Glyph glyphOf(int code, const GlyphsByCodePoint& vga, const GlyphsByCodePoint& unifont) {
    const char32_t codePoint = CP437_TO_UNICODE[static_cast<std::size_t>(code)];
    if (const std::optional<Glyph> drawn = drawnGlyph(static_cast<std::uint8_t>(code))) {
        return *drawn;
    }
    if (const auto found = vga.find(codePoint); found != vga.end()) {
        return found->second;
    }
    if (const auto found = unifont.find(codePoint); found != unifont.end()) {
        return found->second;
    }
    throw std::runtime_error("no glyph for code " + std::to_string(code));
}

std::string hexByte(std::uint8_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int{value};
    return text.str();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: font-table HEADER VGA_PSF_FONT UNIFONT_HEX\n";
        return 2;
    }
    try {
        const GlyphsByCodePoint vga = readPsfGlyphs(argv[2]);
        const GlyphsByCodePoint unifont = readUnifontHexGlyphs(argv[3]);
        std::ostringstream text;
        text << "#pragma once\n\n// Made by font-table; see the README for the fonts it reads.\n\n"
                "#include <array>\n#include <cstdint>\n\n"
                "inline constexpr std::array<std::array<std::uint8_t, 16>, 256> VGA_FONT{{\n";
        for (int code = 0; code < 256; ++code) {
            const Glyph glyph = glyphOf(code, vga, unifont);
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
            throw std::runtime_error(std::string(argv[1]) + ": cannot be written");
        }
    } catch (const std::exception& error) {
        std::cerr << "font-table: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
