// SPDX-License-Identifier: GPL-2.0-or-later
#include "drawn_glyphs.h"
#include "psf_font.h"
#include "render/vga_font.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks that VGA_FONT holds the console font's glyphs except at these four codes, where
// drawnGlyph supplies them, and that readPsfGlyphs refuses bad input. The table tests read the
// font at INTRO_CONSOLE_FONT_PSF, while the refusal tests write their own files or name a missing
// one. A refusal is a std::runtime_error whose text is the path, a colon and the reason.
constexpr std::array<std::uint8_t, 4> DRAWN_CODES = {45, 48, 64, 244};

bool isDrawn(std::size_t code) {
    return std::find(DRAWN_CODES.begin(), DRAWN_CODES.end(), code) != DRAWN_CODES.end();
}

TEST(FontTable, TakesEveryGlyphFromTheConsoleFontButTheFourDrawnByCode) {
    const CodePageFont console = readPsfGlyphs(INTRO_CONSOLE_FONT_PSF);
    for (std::size_t code = 0; code < console.size(); ++code) {
        const std::optional<Glyph> drawn = drawnGlyph(static_cast<std::uint8_t>(code));
        // Works both ways: a listed code without a drawn glyph fails, and so does a drawn glyph at
        // an unlisted code.
        ASSERT_EQ(drawn.has_value(), isDrawn(code)) << "code " << code;
        const Glyph expected = drawn.value_or(console[code]);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), VGA_FONT[code].begin()))
            << "code " << code;
    }
}

TEST(FontTable, DrawsOnlyGlyphsTheConsoleFontHasOtherwise) {
    const CodePageFont console = readPsfGlyphs(INTRO_CONSOLE_FONT_PSF);
    for (const std::uint8_t code : DRAWN_CODES) {
        // An empty optional would also compare unequal; the test above is what shows these codes
        // are drawn.
        EXPECT_NE(drawnGlyph(code), console[code]) << "code " << int{code};
    }
}

struct BadFont {
    const char* name;
    std::vector<unsigned char> bytes;
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the
// parameter's bytes.
void PrintTo(const BadFont& font, std::ostream* out) {
    *out << font.name;
}

// The header of a version 1 PC screen font: magic, mode, glyph height in scan lines.
std::vector<unsigned char> psf(unsigned char mode, unsigned char height, std::size_t glyphBytes) {
    std::vector<unsigned char> bytes = {0x36, 0x04, mode, height};
    // Only the amount of filler matters to the cases below: 255 * 16 = 4080 bytes is one glyph
    // short of the 4096 that 256 glyphs take.
    bytes.resize(bytes.size() + glyphBytes, 0x5A);
    return bytes;
}

class PsfFontRefuses : public ::testing::TestWithParam<BadFont> {};

TEST_P(PsfFontRefuses, WithItsPathAndWhy) {
    const fs::path path = fs::temp_directory_path() /
                          ("font-table-" + std::to_string(getpid()) + "-" + GetParam().name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the reader opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(GetParam().bytes.data()),
               static_cast<std::streamsize>(GetParam().bytes.size()));
    try {
        readPsfGlyphs(path.string());
        // Records the failure without throwing, so the file is still removed below.
        ADD_FAILURE() << "read without complaint";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), path.string() + ": " + GetParam().error);
    }
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, PsfFontRefuses,
    ::testing::Values(
        BadFont{"Empty", {}, "not a version 1 PC screen font"},
        BadFont{"Version2", {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0}, "not a version 1 PC screen font"},
        BadFont{"EightLines", psf(0x02, 8, 256 * 8), "not an 8 x 16 font of 256 glyphs"},
        BadFont{"FiveHundredTwelveGlyphs", psf(0x03, 16, 512 * 16),
                "not an 8 x 16 font of 256 glyphs"},
        BadFont{"CutShort", psf(0x02, 16, 255 * 16), "ends inside its glyphs"}),
    [](const ::testing::TestParamInfo<BadFont>& test) { return std::string(test.param.name); });

TEST(PsfFont, RefusesAFileThatIsNotThere) {
    const std::string path = "/nonexistent/default8x16.psf.gz";
    EXPECT_THROW(
        {
            try {
                readPsfGlyphs(path);
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(error.what(), path + ": cannot be read");
                // Thrown on so that EXPECT_THROW sees the exception after its text has been
                // checked.
                throw;
            }
        },
        std::runtime_error);
}

} // namespace
