// SPDX-License-Identifier: GPL-2.0-or-later
#include "psf_font.h"

#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace {

constexpr unsigned char PSF1_MAGIC[2] = {0x36, 0x04};
constexpr unsigned PSF1_MODE_512 = 0x01;
constexpr unsigned PSF1_MODE_HAS_TABLE = 0x02;
constexpr std::size_t PSF1_HEADER_BYTES = 4;
constexpr char16_t TABLE_SEQUENCE_START = 0xFFFE;
constexpr char16_t TABLE_GLYPH_END = 0xFFFF;

std::vector<unsigned char> readWholeFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error(path + ": cannot be read");
    }
    std::vector<unsigned char> bytes;
    unsigned char buffer[8192];
    int count = 0;
    while ((count = gzread(file, buffer, sizeof buffer)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    gzclose(file);
    if (count < 0) {
        throw std::runtime_error(path + ": cannot be decompressed");
    }
    return bytes;
}

} // namespace

GlyphsByCodePoint readPsfGlyphs(const std::string& path) {
    const std::vector<unsigned char> bytes = readWholeFile(path);
    const auto fail = [&path](const std::string& why) {
        return std::runtime_error(path + ": " + why);
    };
    if (bytes.size() < PSF1_HEADER_BYTES || bytes[0] != PSF1_MAGIC[0] ||
        bytes[1] != PSF1_MAGIC[1]) {
        throw fail("not a version 1 PC screen font");
    }
    const unsigned mode = bytes[2];
    const std::size_t height = bytes[3];
    if (height != Glyph{}.size() || (mode & PSF1_MODE_HAS_TABLE) == 0) {
        throw fail("not an 8 x 16 font with a Unicode table");
    }
    const std::size_t glyphCount = (mode & PSF1_MODE_512) != 0 ? 512 : 256;
    const std::size_t tableAt = PSF1_HEADER_BYTES + glyphCount * height;
    if (bytes.size() < tableAt) {
        throw fail("ends inside its glyphs");
    }

    // Each glyph's entry lists the characters it shows, then sequences of combining
    // characters after 0xFFFE, and ends with 0xFFFF; only the single characters count here.
    GlyphsByCodePoint glyphs;
    std::size_t glyph = 0;
    bool inSequence = false;
    for (std::size_t at = tableAt; at + 1 < bytes.size() && glyph < glyphCount; at += 2) {
        const auto value = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (value == TABLE_GLYPH_END) {
            ++glyph;
            inSequence = false;
        } else if (value == TABLE_SEQUENCE_START) {
            inSequence = true;
        } else if (!inSequence) {
            Glyph lines{};
            const std::size_t glyphAt = PSF1_HEADER_BYTES + glyph * height;
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(glyphAt),
                      bytes.begin() + static_cast<std::ptrdiff_t>(glyphAt + height), lines.begin());
            glyphs.emplace(value, lines);
        }
    }
    return glyphs;
}
