// SPDX-License-Identifier: GPL-2.0-or-later
#include "psf_font.h"

#include "console/user_error.h"

#include <algorithm>
#include <array>
#include <vector>
#include <zlib.h>

namespace {

// Reads a font file whole into memory through zlib, checks its header and length, and cuts the
// bytes after the header into 256 glyphs of 16 bytes. Every check comes before the bytes it guards
// are used, and each failure is a UserError that starts with the path.
constexpr std::array<unsigned char, 2> PSF1_MAGIC = {0x36, 0x04};
constexpr unsigned PSF1_MODE_512 = 0x01;
constexpr std::size_t PSF1_HEADER_BYTES = 4;

std::vector<unsigned char> readWholeFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw UserError(path + ": cannot be read");
    }
    std::vector<unsigned char> bytes;
    std::array<unsigned char, 8192> buffer{};
    int count = 0;
    // gzread passes a file that is not gzip through unchanged. It returns 0 at the end and a
    // negative count on an error, so count still tells the two apart after the loop.
    while ((count = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    // Closed before the throw below, which would otherwise leak the handle.
    gzclose(file);
    if (count < 0) {
        throw UserError(path + ": cannot be decompressed");
    }
    return bytes;
}

} // namespace

CodePageFont readPsfGlyphs(const std::string& path) {
    const std::vector<unsigned char> bytes = readWholeFile(path);
    const auto fail = [&path](const std::string& why) { return UserError(path + ": " + why); };
    if (bytes.size() < PSF1_HEADER_BYTES || bytes[0] != PSF1_MAGIC[0] ||
        bytes[1] != PSF1_MAGIC[1]) {
        throw fail("not a version 1 PC screen font");
    }
    const unsigned mode = bytes[2];
    const std::size_t height = bytes[3];
    CodePageFont font{};
    if (height != Glyph{}.size() || (mode & PSF1_MODE_512) != 0) {
        throw fail("not an 8 x 16 font of 256 glyphs");
    }
    // At least 4 + 256 * 16 = 4,100 bytes; more may follow and is ignored.
    if (bytes.size() < PSF1_HEADER_BYTES + font.size() * height) {
        throw fail("ends inside its glyphs");
    }
    for (std::size_t glyph = 0; glyph < font.size(); ++glyph) {
        // Glyph 65 starts at byte 4 + 65 * 16 = 1,044.
        const auto first =
            bytes.begin() + static_cast<std::ptrdiff_t>(PSF1_HEADER_BYTES + glyph * height);
        std::copy(first, first + static_cast<std::ptrdiff_t>(height), font[glyph].begin());
    }
    return font;
}
