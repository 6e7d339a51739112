// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/cp437.h"

#include <clocale>
#include <cwchar>
#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

namespace {

// glibc's own code page 437 converter, an independent account of the upper half.
char32_t iconvGlyph(std::uint8_t code) {
    // UTF-32LE has a fixed byte order and no byte order mark, so one character fills the four
    // bytes of out exactly.
    iconv_t converter = iconv_open("UTF-32LE", "IBM437");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1));
    char in = static_cast<char>(code);
    // iconv moves the pointers and counts it is given, so it gets variables of its own for them.
    char* inPointer = &in;
    std::size_t inLeft = 1;
    unsigned char out[4] = {};
    char* outPointer = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    // Puts the bytes together lowest first, whatever the machine's own order: 88 25 00 00 becomes
    // U+2588.
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(Cp437, NamedGlyphs) {
    const struct {
        int code;
        char32_t glyph;
    } cases[] = {
        {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},
        {8, U'\u25D8'},   {10, U'\u25D9'},  {15, U'\u263C'},  {16, U'\u25BA'},  {17, U'\u25C4'},
        {19, U'\u203C'},  {20, U'\u00B6'},  {21, U'\u00A7'},  {28, U'\u221F'},  {31, U'\u25BC'},
        {32, U' '},       {65, U'A'},       {126, U'~'},      {127, U'\u2302'}, {176, U'\u2591'},
        {196, U'\u2500'}, {205, U'\u2550'}, {219, U'\u2588'}, {220, U'\u2584'}, {223, U'\u2580'},
        {254, U'\u25A0'}, {255, U' '},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CP437_TO_UNICODE[static_cast<std::size_t>(c.code)], c.glyph) << c.code;
    }
}

TEST(Cp437, PrintableAsciiIsItself) {
    for (char32_t code = 32; code < 127; ++code) {
        EXPECT_EQ(CP437_TO_UNICODE[code], code);
    }
}

TEST(Cp437, UpperHalfAgreesWithIconv) {
    // 255 is left out because the table shows it as a plain space, while iconv gives the no-break
    // space U+00A0.
    for (int code = 128; code < 255; ++code) {
        EXPECT_EQ(CP437_TO_UNICODE[static_cast<std::size_t>(code)],
                  iconvGlyph(static_cast<std::uint8_t>(code)))
            << code;
    }
}

// A glyph two cells wide would push the rest of its row one cell over.
TEST(Cp437, EveryGlyphTakesOneCell) {
    // With nullptr setlocale only reports the current locale. The name is copied because the next
    // call may overwrite the returned text.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    // wcwidth goes by LC_CTYPE, and in the plain C locale it does not know the glyphs past ASCII.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int code = 0; code < 256; ++code) {
        const auto glyph = static_cast<wchar_t>(CP437_TO_UNICODE[static_cast<std::size_t>(code)]);
        // EXPECT rather than ASSERT, so a failure does not leave the test before the locale is put
        // back for the others in this process.
        EXPECT_EQ(wcwidth(glyph), 1) << code;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

TEST(Cp437, TypedCharactersMapBack) {
    // 0 and 255 are left out: both are shown as a space, and a typed space can map back to one
    // code only, which is 32.
    for (int code = 1; code < 255; ++code) {
        EXPECT_EQ(cp437FromUnicode(CP437_TO_UNICODE[static_cast<std::size_t>(code)]), code);
    }
    EXPECT_EQ(cp437FromUnicode(U'\u20AC'), std::nullopt); // the euro sign came later
}

} // namespace
