// SPDX-License-Identifier: GPL-2.0-or-later
#include "unifont_hex.h"

#include <fstream>
#include <stdexcept>

namespace {

// 16 scan lines of two hex digits each.
constexpr std::size_t NARROW_GLYPH_DIGITS = 32;

} // namespace

// Goes through the file a line at a time, counting the skipped lines too, so that an error names
// the line as an editor shows it.
GlyphsByCodePoint readUnifontHexGlyphs(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error(path + ": cannot be read");
    }
    GlyphsByCodePoint glyphs;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        const std::size_t colon = line.find(':');
        // An empty line has no colon either, and ends the reading with this error.
        if (colon == std::string::npos) {
            throw std::runtime_error(path + ": line " + std::to_string(lineNumber) +
                                     " is not CODEPOINT:HEXBITS");
        }
        // A glyph 16 pixels wide has 64 digits and is skipped here, before its numbers are looked
        // at.
        if (line.size() - colon - 1 != NARROW_GLYPH_DIGITS) {
            continue;
        }
        try {
            const auto codePoint =
                static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
            Glyph glyph{};
            for (std::size_t scanLine = 0; scanLine < glyph.size(); ++scanLine) {
                glyph[scanLine] = static_cast<std::uint8_t>(
                    std::stoul(line.substr(colon + 1 + scanLine * 2, 2), nullptr, 16));
            }
            glyphs.emplace(codePoint, glyph);
        } catch (const std::logic_error&) {
            // std::stoul throws std::invalid_argument or std::out_of_range, both of them logic
            // errors, so a missing code point or one too large ends here as well.
            throw std::runtime_error(path + ": line " + std::to_string(lineNumber) +
                                     " has a number that is not hexadecimal");
        }
    }
    return glyphs;
}
